#pragma once

#include "tempstore.h"

#include "services/db/migrations/cumulativemigration/cumulativemigration.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QSqlQuery>
#include <QStringList>
#include <QtConcurrent>

#include <functional>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

// A temporary local store with the whole current schema.
class RepoStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CumulativeMigration schema;
        store.exec(QStringLiteral("BEGIN")); // one commit for the whole schema
        ASSERT_TRUE(schema.up(store.db()));
        store.exec(QStringLiteral("COMMIT"));
    }

    // Runs the body on a pool thread, as a flow body runs, and waits for it
    // while the GUI thread keeps handling events.
    template <class F>
    static auto onWorker(F body)
    {
        auto future = QtConcurrent::run(body);
        waitFor(future);
        return future.result();
    }
    static void onWorkerVoid(const std::function<void()>& body)
    {
        QFuture<void> future = QtConcurrent::run(body);
        waitFor(future);
        future.waitForFinished(); // rethrows a failure of the body
    }

    template <class T>
    static void waitFor(const QFuture<T>& future, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!future.isFinished() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(future.isFinished());
    }

    // Unix seconds `days` days before now (fractions allowed), as SQL.
    static QString ago(double days)
    {
        return QStringLiteral("(CAST(strftime('%s','now') AS INTEGER) - %1)").arg(qint64(days * 86400));
    }

    void exec(const QString& sql, const QVariantList& values = {}) { store.exec(sql, values); }
    qint64 count(const QString& table, const QString& where = QString())
    {
        return store.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`%2")
                                .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toLongLong();
    }
    // The values of one column of a table, sorted.
    QStringList column(const QString& table, const QString& name = QStringLiteral("uuid"))
    {
        QSqlQuery query(store.db());
        query.exec(QStringLiteral("SELECT %1 FROM `%2` ORDER BY 1").arg(name, table));
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    TempStore store;
};
