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

// The texts of the store's task journal rows with this code.
inline QStringList journalTexts(const QString& store, int code)
{
    return StoreLook(store).column(QStringLiteral("SELECT error_message FROM kkt_task WHERE error_code = ?"), {code});
}

// The receipt of the one sale flagged for a check ("" where none or several are).
inline QString flaggedReceipt(const QString& store)
{
    const QStringList flagged = StoreLook(store).column(
        QStringLiteral("SELECT json_extract(context, '$.receipt_uuid') FROM kkt_task_queue WHERE state = 3"));
    return flagged.size() == 1 ? flagged.first() : QString();
}

// What a restart left of a sale in doubt (the helper's `receipt`, "receipt-k"
// of order k) whose receipt the register had open and its driver cancelled,
// on a link where that proves nothing: the sale is flagged for a check with
// what to look for and never sent again, its queue row keeping the
// register's word that the open receipt was cancelled.
inline void expectFlaggedWithItsOpenReceiptCancelled(const QString& store, const QString& receipt)
{
    const int order = receipt.section(QLatin1Char('-'), 1).toInt();
    EXPECT_EQ(journalTexts(store, -16), QStringList()) << "the sale was sent again";
    const QStringList flagged = journalTexts(store, -15);
    ASSERT_EQ(flagged.size(), 1) << StoreLook(store)
                                        .column(QStringLiteral("SELECT error_message FROM kkt_task"))
                                        .join('\n')
                                        .toStdString();
    EXPECT_TRUE(flagged.first().contains(QStringLiteral("касса не ответила; задание могло дойти до ККТ позже — "
                                                        "проверьте, есть ли на кассе чек заказа №%1, прежде чем повторять")
                                             .arg(order)))
        << flagged.first().toStdString();
    EXPECT_EQ(StoreLook(store).column(QStringLiteral("SELECT json_extract(context, '$.receipt_uuid') || ' ' || state "
                                                     "|| ' ' || json_extract(answer, '$.last_document.cancelled_open') "
                                                     "FROM kkt_task_queue")),
              QStringList{receipt + QStringLiteral(" 3 1")});
}

// A person finds no document of the flagged sale on the register (the
// helper's "settle"), and the sale is sold again: the flag is settled, the
// journal row keeps the finding.
inline void expectSettledAndSoldAgain(const QStringList& args, const QString& store, const QString& receipt)
{
    const QByteArray said = runHelper(args + QStringList{QStringLiteral("settle")});
    EXPECT_TRUE(said.contains(" ok\nRESOLD " + receipt.toLatin1() + " ok") && said.contains("DONE"))
        << said.toStdString();
    EXPECT_EQ(journalTexts(store, -15), QStringList());
    EXPECT_EQ(journalTexts(store, -17).size(), 1);
}
