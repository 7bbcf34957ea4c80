// A kill -9 in the middle of queued fiscal tasks: after the restart a task
// that was still queued runs once, a task the register had already taken is
// never sent blind (the register is asked what it did with it, and its
// document completes the task's journal row), and the task that had
// completed is left alone. The program that queues the tasks
// (fiscal/helper) is killed at the point it reports.

#include <gtest/gtest.h>

#include "helperrun.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

TEST(KillRestart, AQueuedTaskRunsOnceAndATakenTaskIsNeverSentAgain)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("point.db"));
    const QString memory = dir.filePath(QStringLiteral("fiscal-memory.txt"));
    const QStringList args{QStringLiteral("--store"), store, QStringLiteral("--memory"), memory};

    QProcess first;
    startHelper(first, args + QStringList{QStringLiteral("queue")});
    QByteArray said;
    ASSERT_TRUE(runUntil(first, "POINT", &said)) << said.toStdString() << " exit " << first.exitCode();
    first.kill(); // SIGKILL
    ASSERT_TRUE(first.state() == QProcess::NotRunning || first.waitForFinished(10000));
    ASSERT_EQ(lines(memory).size(), 2) << lines(memory).join('\n').toStdString();

    QProcess second;
    startHelper(second, args + QStringList{QStringLiteral("recover")});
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
        // The first completed; the second, cut off by the kill, is flagged for
        // a check (the register made a deposit of that sum, but a deposit
        // tells nothing beyond its type and sum, which another terminal's may
        // share), never sent again; the third completed after the restart.
        EXPECT_EQ(rows, QStringList({"1:0", "0:-15", "1:0"}));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state = 3")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("killrestart"));
}

// A burst of sales killed at a random moment, then a restart, many times:
// no receipt reaches the register twice, none has its fiscal data (or their
// outbox row) stored twice, and none that was queued is lost: it reached the
// register once and has its fiscal data, or it is flagged for a check (a sale
// answered but not yet stored when a later one went: only the last document
// of the register can be told), naming the receipt.
TEST(KillRestart, ABurstOfSalesKilledAtRandomPointsLosesAndRepeatsNothing)
{
    constexpr int Rounds = 20;
    constexpr int Sales = 8;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    int sentTwice = 0;
    int storedTwice = 0;
    int lost = 0;
    int cutInTheMiddle = 0;
    for (int round = 0; round < Rounds; ++round) {
        const int killMs = random.bounded(40);
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed after " << killMs << " ms");
        QTemporaryDir dir;
        const QString store = dir.filePath(QStringLiteral("point.db"));
        const QString memory = dir.filePath(QStringLiteral("fiscal-memory.txt"));
        const QStringList args{QStringLiteral("--store"), store, QStringLiteral("--memory"), memory};

        QProcess burst;
        startHelper(burst, args + QStringList{QStringLiteral("sales"), QString::number(Sales), QString::number(killMs)});
        ASSERT_TRUE(burst.waitForFinished(60000));
        const bool killed = burst.exitStatus() == QProcess::CrashExit;
        ASSERT_TRUE(killed || burst.exitCode() == 0) << "exit " << burst.exitCode();

        // The sales whose queue rows were committed when the kill came.
        QSet<QString> queued;
        {
            StoreLook look(store);
            for (const QString& context : look.column(QStringLiteral("SELECT context FROM kkt_task_queue")))
                queued.insert(QJsonDocument::fromJson(context.toUtf8()).object().value("receipt_uuid").toString());
        }
        cutInTheMiddle += killed && !queued.isEmpty();

        QProcess second;
        startHelper(second, args + QStringList{QStringLiteral("recover")});
        QByteArray said;
        ASSERT_TRUE(runUntil(second, "DONE", &said)) << said.toStdString();
        ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(10000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(second.exitCode(), 0) << said.toStdString();

        const QStringList registered = lines(memory);
        StoreLook look(store);
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state <> 3")), QStringList{"0"});
        for (int k = 1; k <= Sales; ++k) {
            const QString receipt = QStringLiteral("receipt-%1").arg(k);
            const qsizetype sent =
                registered.filter(QStringLiteral("\"sum\":%1}").arg(85000 - 100 * k)).size();
            const int fiscal = look.column(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = ?"),
                                           {receipt}).value(0).toInt();
            const int outbox = look.column(QStringLiteral("SELECT COUNT(*) FROM sync WHERE name = 'receipt_fiscal' AND "
                                                          "entity_uuid IN (SELECT uuid FROM receipt_fiscal "
                                                          "WHERE receipt_uuid = ?)"),
                                           {receipt}).value(0).toInt();
            // Flagged for a person to check the register: the queue keeps it,
            // and its journal row names the receipt (by its order's number).
            const QRegularExpression named(QStringLiteral("№%1(?!\\d)").arg(k));
            const bool cutOff = !look.column(QStringLiteral("SELECT error_message FROM kkt_task WHERE error_code = -15"))
                                     .filter(named)
                                     .isEmpty()
                                && look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state = 3 AND "
                                                              "json_extract(context, '$.receipt_uuid') = ?"),
                                               {receipt}) == QStringList{"1"};
            sentTwice += sent > 1;
            storedTwice += fiscal > 1 || outbox > 1;
            EXPECT_LE(sent, 1) << receipt.toStdString();
            EXPECT_LE(fiscal, 1) << receipt.toStdString();
            EXPECT_EQ(outbox, fiscal) << receipt.toStdString();
            // Queued, or registered: it has its outcome or says it was cut off.
            const bool outcome = (sent == 1 && fiscal == 1) || cutOff;
            if ((queued.contains(receipt) || sent > 0 || fiscal > 0) && !outcome) {
                ++lost;
                ADD_FAILURE() << receipt.toStdString() << " lost: sent " << sent << ", fiscal rows " << fiscal;
            }
        }
    }
    EXPECT_EQ(sentTwice, 0);
    EXPECT_EQ(storedTwice, 0);
    EXPECT_EQ(lost, 0);
    // The kills fell inside the bursts (not all before or after them).
    EXPECT_GT(cutInTheMiddle, 0);
}

} // namespace
