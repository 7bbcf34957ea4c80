// A kill -9 in the middle of queued fiscal tasks: after the restart a task
// that was still queued runs once, a task the register had already taken is
// never sent again (its journal row says it was cut off), and the task that
// had completed is left alone. The program that queues the tasks
// (fiscal/helper) is killed at the point it reports.

#include <gtest/gtest.h>

#include "eventloop.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool runUntil(QProcess& process, const QByteArray& word, QByteArray* out)
{
    return waitUntil(
        [&] {
            *out += process.readAllStandardOutput();
            return out->contains(word) || process.state() == QProcess::NotRunning;
        },
        60000) && out->contains(word);
}

TEST(KillRestart, AQueuedTaskRunsOnceAndATakenTaskIsNeverSentAgain)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("point.db"));
    const QString memory = dir.filePath(QStringLiteral("fiscal-memory.txt"));
    const QStringList args{QStringLiteral("--store"), store, QStringLiteral("--memory"), memory};

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(VL_FISCAL_HELPER), args + QStringList{QStringLiteral("queue")});
    QByteArray said;
    ASSERT_TRUE(runUntil(first, "POINT", &said)) << said.toStdString() << " exit " << first.exitCode();
    first.kill(); // SIGKILL
    ASSERT_TRUE(first.state() == QProcess::NotRunning || first.waitForFinished(10000));
    ASSERT_EQ(lines(memory).size(), 2) << lines(memory).join('\n').toStdString();

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(VL_FISCAL_HELPER), args + QStringList{QStringLiteral("recover")});
    said.clear();
    ASSERT_TRUE(runUntil(second, "DONE", &said)) << said.toStdString();
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The register's fiscal memory: each deposit once.
    const QStringList registered = lines(memory);
    ASSERT_EQ(registered.size(), 3) << registered.join('\n').toStdString();
    for (const char* sum : {"\"sum\":101", "\"sum\":102", "\"sum\":103"})
        EXPECT_EQ(registered.filter(QLatin1String(sum)).size(), 1) << sum;

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killrestart"));
    db.setDatabaseName(store);
    ASSERT_TRUE(db.open());
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT is_completed, COALESCE(error_code, 0), body FROM kkt_task "
                                              "ORDER BY created_at, rowid")));
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
        // The first completed, the second cut off by the kill, the third completed after the restart.
        EXPECT_EQ(rows, QStringList({"1:0", "0:-12", "1:0"}));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("killrestart"));
}

} // namespace
