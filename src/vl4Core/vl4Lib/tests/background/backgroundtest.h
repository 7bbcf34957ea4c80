/*
 * Shared helpers for tests that let background code run and then look at what it left behind. One
 * class takes over the system log's sink and gathers the records in a list behind a mutex; the
 * other opens its own SQLite connection to a store file, so a test reads what is really in the
 * file and not what the writer believes. The recorder's list and sink belong to the process, not
 * to the object, so one recorder at a time is the rule.
 */
#pragma once

#include "../api/apitestutil.h"
#include "services/logs/systemlog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <ostream>

// Stands outside the namespace because GoogleTest finds it through the namespace of QString;
// inside bgtest it would not be found.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace bgtest {

// The waits of the cloud-client tests, with a longer safety net: the tests
// wait for outcomes, never for time.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    return apitest::waitUntil(condition, timeoutMs);
}

template <typename T>
bool waitFinished(const QFuture<T>& future, int timeoutMs = 15000)
{
    return apitest::waitFinished(future, timeoutMs);
}

// The system-log records written while it lives (SystemLog's sink).
class SystemLogRecorder
{
public:
    struct Record
    {
        int priority;
        QString text;
    };

    SystemLogRecorder()
    {
        // The list outlives a recorder, so records of an earlier test are dropped before new ones
        // can come in.
        clear();
        SystemLog::setSink(&SystemLogRecorder::sink);
    }
    ~SystemLogRecorder() { SystemLog::setSink(nullptr); }
    SystemLogRecorder(const SystemLogRecorder&) = delete;
    SystemLogRecorder& operator=(const SystemLogRecorder&) = delete;

    QList<Record> records() const
    {
        // The copy is taken under the lock, and callers then walk it without holding the mutex
        // while other threads may go on logging.
        QMutexLocker lock(&mutex());
        return store();
    }
    // The texts of the records that contain `part`.
    QStringList matching(const QString& part) const
    {
        QStringList out;
        for (const Record& record : records()) {
            if (record.text.contains(part))
                out << record.text;
        }
        return out;
    }
    void clear()
    {
        QMutexLocker lock(&mutex());
        store().clear();
    }

private:
    static void sink(int priority, const QByteArray& text)
    {
        QMutexLocker lock(&mutex());
        store().append({priority, QString::fromUtf8(text)});
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QList<Record>& store()
    {
        static QList<Record> s;
        return s;
    }
};

// A connection of the test's own to a store file, for checking what it holds.
class StoreReader
{
public:
    // The random name lets several readers be open at once; adding a connection under a name in
    // use would replace the older one.
    explicit StoreReader(const QString& path)
        : m_name(QStringLiteral("reader-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // The handle is local so that it is gone when the destructor calls removeDatabase(), which
        // needs a connection nobody holds any more. The queries below keep to the same rule by
        // living inside their methods.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~StoreReader() { QSqlDatabase::removeDatabase(m_name); }
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    // A failed statement and an empty result both give an invalid QVariant, which toInt() turns
    // into 0 and toString() into an empty text.
    QVariant scalar(const QString& sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(sql) || !query.next())
            return QVariant();
        return query.value(0);
    }
    QVariantList column(const QString& sql) const
    {
        QVariantList values;
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(sql))
            return values;
        while (query.next())
            values << query.value(0);
        return values;
    }
    bool exec(const QString& sql) const { return QSqlQuery(QSqlDatabase::database(m_name)).exec(sql); }

private:
    QString m_name;
};

} // namespace bgtest
