// Data rotation: the chain of removals over the local store, the log-store
// clean-up by UTC day, what a failing step does to the rest of the run, and
// what the rotation must never remove.
#include "backgroundtest.h"

#include "appcore/appenv.h"
#include "logcapture.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/logs/logwriter.h"
#include "services/rotationdb/rotationdbservice.h"
#include "tempstore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace bgtest;

namespace {

// Unix seconds `days` days before now.
qint64 daysAgo(double days)
{
    // Fractions of a day work too: 0.5 gives 43200 seconds.
    return QDateTime::currentSecsSinceEpoch() - qint64(days * 86400);
}

// The rotation works on a temporary store and a separate log store, both new for each test.
// Members are destroyed in reverse order, so the rotation service goes before the env it points
// to, and the log writer before its directory.
class RotationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CumulativeMigration().up(store.db()));
        logs.setLocation(logDir.path());
        logs.start();
        // The lambda reads the member at each call, so a test can still set `clock` after SetUp.
        rotation.setClock([this] { return clock; });
    }

    // Runs one whole rotation. lastRun() is read after update(), which starts the run; the events
    // posted to this thread meanwhile are delivered before the test looks at the results.
    void runOnce()
    {
        rotation.update();
        ASSERT_TRUE(waitFinished(rotation.lastRun()));
        QCoreApplication::processEvents();
    }

    // Returns the first column as text, so an integer id 1 compares as "1". A failing query is
    // recorded as a test failure, so its empty list cannot pass for an empty table.
    QStringList keys(const QString& sql) const
    {
        QStringList out;
        QSqlQuery query(store.db());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        while (query.next())
            out << query.value(0).toString();
        return out;
    }

    // Writes straight into the log store's file, which lets a line carry a time of the test's
    // choice. The message is pasted into the SQL between single quotes and so must not contain
    // one.
    void addLogLine(const QString& message, qint64 stamp)
    {
        StoreReader reader(logs.filePath());
        ASSERT_TRUE(reader.exec(QStringLiteral("INSERT INTO logs (timestamp, level, message, file, line, function, "
                                               "is_sync) VALUES (%1, 2, '%2', '', 0, '', 1)")
                                    .arg(stamp)
                                    .arg(message)));
    }
    QStringList logMessages() const
    {
        StoreReader reader(logs.filePath());
        QStringList out;
        for (const QVariant& v : reader.column(QStringLiteral("SELECT message FROM logs ORDER BY id")))
            out << v.toString();
        return out;
    }

    TempStore store;
    QTemporaryDir logDir;
    LogWriter logs;
    AppEnv env;
    RotationDBService rotation{&env};
    QDateTime clock = QDateTime::currentDateTimeUtc();
};

} // namespace

TEST_F(RotationTest, UnsentReceiptsAndTasksThatHaveNotRunStay)
{
    const qint64 old = daysAgo(10);
    // Receipts whose order is gone, all old: r-sent has reached the cloud,
    // r-unsent has a change still waiting in the outbox, r-item-unsent has
    // an item whose change is waiting, r-http waits in the HTTP outbox.
    for (const char* uuid : {"r-sent", "r-unsent", "r-item-unsent", "r-http"})
        store.exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, created_at, updated_at) "
                                  "VALUES (?, 's', 'gone', ?, ?)"),
                   {QString::fromLatin1(uuid), old, old});
    // Gives each receipt one item, named after it: r-sent has i-r-sent.
    for (const char* receipt : {"r-sent", "r-unsent", "r-item-unsent", "r-http"})
        store.exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, menu_id, created_at, updated_at) "
                                  "VALUES (?, ?, 1, ?, ?)"),
                   {QStringLiteral("i-") + QString::fromLatin1(receipt), QString::fromLatin1(receipt), old, old});
    // The row's uuid is made of the entity and the table, so one entity could wait in both
    // outboxes without a clash of keys.
    const auto outbox = [&](const char* table, const QString& entity, int sent) {
        store.exec(QStringLiteral("INSERT INTO %1 (uuid, entity_uuid, name, body, is_sync, updated_at) "
                                  "VALUES (?, ?, 'receipt', '{}', ?, ?)")
                       .arg(QLatin1String(table)),
                   {QStringLiteral("o-") + entity + QLatin1String(table), entity, sent, old});
    };
    outbox("sync", QStringLiteral("r-sent"), 1);
    outbox("sync", QStringLiteral("r-unsent"), 0);
    // The entity here is the item, not its receipt: nothing but the item's waiting change can keep
    // r-item-unsent.
    outbox("sync", QStringLiteral("i-r-item-unsent"), 0);
    outbox("http_sync", QStringLiteral("r-http"), 0);

    // The two tasks have the same age and differ in is_completed alone, so that flag decides which
    // one goes.
    for (const auto& [uuid, completed] : {std::pair{"t-done", 1}, std::pair{"t-waiting", 0}})
        store.exec(QStringLiteral("INSERT INTO kkt_task (uuid, kkt_uuid, kkt_name, name, body, is_completed, "
                                  "created_at, updated_at) VALUES (?, 'k', 'Kassa', 'sell', '{}', ?, ?, ?)"),
                   {QString::fromLatin1(uuid), completed, old, old});

    runOnce();
    EXPECT_EQ(keys(QStringLiteral("SELECT uuid FROM receipt ORDER BY uuid")),
              (QStringList{"r-http", "r-item-unsent", "r-unsent"}));
    // Items share the fate of their receipt: i-r-unsent and i-r-http stay although they have no
    // outbox row of their own.
    EXPECT_EQ(keys(QStringLiteral("SELECT uuid FROM receipt_item ORDER BY uuid")),
              (QStringList{"i-r-http", "i-r-item-unsent", "i-r-unsent"}));
    EXPECT_EQ(keys(QStringLiteral("SELECT uuid FROM kkt_task")), QStringList{"t-waiting"});
}

TEST_F(RotationTest, LogLinesBeforeThePreviousUtcDayGo)
{
    // With the clock at 10 May 12:00 UTC the cutoff is 9 May 00:00 UTC. The dates are fixed in UTC
    // so that the machine's time zone does not matter.
    clock = QDateTime(QDate(2024, 5, 10), QTime(12, 0), QTimeZone::utc());
    const auto at = [](int day, int h, int m, int s) {
        return QDateTime(QDate(2024, 5, day), QTime(h, m, s), QTimeZone::utc()).toSecsSinceEpoch();
    };
    // This line is one second older than the cutoff and the next one lies exactly on it, which
    // shows that a line at the cutoff is kept.
    addLogLine(QStringLiteral("two days back, last second"), at(8, 23, 59, 59));
    addLogLine(QStringLiteral("yesterday, first second"), at(9, 0, 0, 0));
    addLogLine(QStringLiteral("today"), at(10, 11, 0, 0));
    EXPECT_EQ(rotation.logCutoff(), at(9, 0, 0, 0));
    runOnce();
    EXPECT_EQ(logMessages(), (QStringList{"yesterday, first second", "today"}));
}

TEST_F(RotationTest, AStepThatLogsItsFailureLetsTheRunGoOn)
{
    clock = QDateTime::currentDateTimeUtc();
    // Without its table the step that removes old receipt items must fail.
    store.exec(QStringLiteral("DROP TABLE receipt_item"));
    // The tap was deleted in 1970, so a run that reaches the taps step removes it.
    store.exec(QStringLiteral("INSERT INTO tap (id, name, deleted_at) VALUES (1, 'old tap', 5)"));
    addLogLine(QStringLiteral("ancient"), 1000);
    QSignalSpy errors(&rotation, &IService::error);
    LogCapture log;
    runOnce();
    EXPECT_EQ(log.matching(QStringLiteral("[REPO][ROTATION] op=removeOldReceiptItems status=error msg=")).size(), 1);
    // The failure stays within its step: the service neither logs a line of its own nor emits
    // error.
    EXPECT_TRUE(log.matching(QStringLiteral("[ROTATIONDB]")).isEmpty());
    EXPECT_TRUE(keys(QStringLiteral("SELECT id FROM tap")).isEmpty()) << "the later steps ran";
    EXPECT_TRUE(logMessages().isEmpty()) << "and so did the log-store clean-up";
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(RotationTest, AFailingKegStepEndsTheRunAndIsReported)
{
    // Unlike the receipt items step, a failure here stops the run, so the due tap and the old log
    // line below must both survive.
    store.exec(QStringLiteral("DROP TABLE keg"));
    store.exec(QStringLiteral("INSERT INTO tap (id, name, deleted_at) VALUES (1, 'old tap', 5)"));
    addLogLine(QStringLiteral("ancient"), 1000);
    QSignalSpy errors(&rotation, &IService::error);
    LogCapture log;
    runOnce();
    // The signal is waited for, since it may reach this thread after the run's future has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return errors.count() == 1; }));
    const QStringList lines = log.matching(QStringLiteral("[ROTATIONDB] op=update status=error msg="));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral(" desc=")));
    const QList<LogCapture::Line> all = log.lines();
    // Checks the level and the source name of all lines the service wrote, not just of the one
    // matched above.
    for (const LogCapture::Line& line : all) {
        if (line.message.startsWith(QStringLiteral("[ROTATIONDB]"))) {
            EXPECT_EQ(line.level, 3);
            EXPECT_EQ(line.file, QStringLiteral("rotationdbservice"));
        }
    }
    EXPECT_EQ(keys(QStringLiteral("SELECT id FROM tap")), QStringList{"1"}) << "the taps step did not run";
    EXPECT_EQ(logMessages(), QStringList{"ancient"}) << "nor did the log-store clean-up";
}

TEST_F(RotationTest, RunStartsAtOnceAndThenOnTheTimer)
{
    // The short interval is set before run(), so that the second run comes within the test's wait.
    rotation.setInterval(50);
    store.exec(QStringLiteral("INSERT INTO tap (id, name, deleted_at) VALUES (1, 'first', 5)"));
    rotation.run();
    EXPECT_TRUE(rotation.isTimerActive());
    ASSERT_TRUE(waitFinished(rotation.lastRun()));
    EXPECT_TRUE(keys(QStringLiteral("SELECT id FROM tap")).isEmpty()) << "the first run starts at once";

    // This row is added after the first run has ended, so a later run must be the one that removes
    // it.
    store.exec(QStringLiteral("INSERT INTO tap (id, name, deleted_at) VALUES (2, 'second', 5)"));
    ASSERT_TRUE(waitUntil([&] { return keys(QStringLiteral("SELECT id FROM tap")).isEmpty(); }))
        << "the timer starts the next run";
    rotation.stop();
    EXPECT_FALSE(rotation.isTimerActive());
    // A new service has the default interval; the 50 ms belong to this test's instance.
    EXPECT_EQ(RotationDBService(&env).interval(), RotationDBService::DefaultIntervalMs);
}
