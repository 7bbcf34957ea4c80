#pragma once

// Runs the fiscal area's helper program (helper/fiscalhelper.cpp: a terminal
// cut down to its fiscal services, killed and started again on one store)
// and looks at what it left: the store, the register's fiscal memory file.

#include "eventloop.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// The lines of a text file (the register's fiscal memory), empty ones left out.
inline QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline void startHelper(QProcess& process, const QStringList& args)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VL_FISCAL_HELPER), args);
}

// Reads the helper's output until it has printed `word` or ended.
inline bool runUntil(QProcess& process, const QByteArray& word, QByteArray* out)
{
    return waitUntil(
        [&] {
            *out += process.readAllStandardOutput();
            return out->contains(word) || process.state() == QProcess::NotRunning;
        },
        60000) && out->contains(word);
}

// Starts the helper and kills it (SIGKILL) once `reached` holds; false when
// the helper ended first, or `reached` never came.
inline bool killOnceReached(QProcess& process, const QStringList& args, const std::function<bool()>& reached)
{
    startHelper(process, args);
    if (!waitUntil([&] { return reached() || process.state() == QProcess::NotRunning; }, 60000)
        || process.state() != QProcess::Running)
        return false;
    process.kill();
    return process.waitForFinished(20000);
}

// The helper's "recover" run to its end: it says DONE and exits with 0.
inline void expectRecovered(const QStringList& args)
{
    QProcess recovering;
    startHelper(recovering, args + QStringList{QStringLiteral("recover")});
    QByteArray said;
    ASSERT_TRUE(runUntil(recovering, "DONE", &said)) << said.toStdString();
    ASSERT_TRUE(recovering.state() == QProcess::NotRunning || recovering.waitForFinished(20000));
    EXPECT_EQ(recovering.exitCode(), 0) << said.toStdString();
}

// Reads a started program's output until it has ended (a kill of its own
// included); what it printed.
inline QByteArray outputToTheEnd(QProcess& process, int safetyMs = 60000)
{
    QByteArray out;
    waitUntil(
        [&] {
            out += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        safetyMs);
    out += process.readAllStandardOutput();
    return out;
}

// Runs the helper to its end; what it printed.
inline QByteArray runHelper(const QStringList& args)
{
    QProcess process;
    startHelper(process, args);
    return outputToTheEnd(process);
}

// The text after `word ` on the line of the helper's output that starts with it.
inline QString saidAfter(const QByteArray& out, const QByteArray& word)
{
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith(word + ' '))
            return QString::fromUtf8(line.mid(word.size() + 1));
    }
    return QStringLiteral("<not said>");
}

// Opens the store of a finished helper run for one look.
class StoreLook
{
public:
    explicit StoreLook(const QString& path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        m_db.setDatabaseName(path);
        m_db.open();
    }
    ~StoreLook()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
    }
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        return TempStore::column(m_db, sql, values);
    }

private:
    QSqlDatabase m_db;
};
