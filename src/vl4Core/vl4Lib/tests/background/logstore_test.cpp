// The log store "logs.db": its schema and journal, writing, reading, marking
// sent, clearing, and what survives a kill -9 in the middle of writing.
#include "backgroundtest.h"

#include "services/logs/logwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

using namespace bgtest;

namespace {

// Compared with the text SQLite keeps in sqlite_master, which is the statement as it was run.
// Spacing and column order therefore count, and a harmless reformatting of the schema fails the
// test as well.
const QString LogsTable = QStringLiteral(
    "CREATE TABLE logs (id INTEGER PRIMARY KEY AUTOINCREMENT,timestamp INTEGER NOT NULL,level INTEGER NOT NULL,"
    "message TEXT NOT NULL,file TEXT,line NUMERIC NOT NULL,function TEXT NOT NULL,is_sync INTEGER NOT NULL)");
const QString MigrationsTable =
    QStringLiteral("CREATE TABLE migrations (id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT NOT NULL)");

class LogStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The subfolders do not exist yet, so start() has to create them. The writer is not
        // started here because several tests need the time before that.
        writer.setLocation(dir.filePath(QStringLiteral("data/app")));
    }

    QString path() const { return writer.filePath(); }

    // In a fresh store line i gets the id i + 1, and the `line` column holds i; the tests that
    // look rows up by id count on this shift.
    void writeAndFlush(int count, int level = 2)
    {
        for (int i = 0; i < count; ++i)
            writer.write(QStringLiteral("line %1").arg(i), QStringLiteral("f.cpp"), QStringLiteral("fn"), i, level);
        ASSERT_TRUE(waitFinished(writer.flush()));
    }

    // Declared before the writer, so the writer is destroyed first and the folder is deleted after
    // it.
    QTemporaryDir dir;
    LogWriter writer;
};

} // namespace

TEST_F(LogStoreTest, FirstStartCreatesTheFileWithItsSchemaAndJournal)
{
    // Setting the location alone must not create the file, else the check after start() would
    // prove nothing.
    ASSERT_FALSE(QFileInfo::exists(path()));
    writer.start();
    ASSERT_TRUE(QFileInfo::exists(path())) << "the folder and the file are created";

    StoreReader store(path());
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'logs'")).toString(), LogsTable);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'migrations'")).toString(),
              MigrationsTable);
    EXPECT_EQ(store.column(QStringLiteral("SELECT name FROM migrations")), QVariantList{"InitLogMigration"});
    // AUTOINCREMENT makes SQLite add its own table sqlite_sequence; the filter leaves it out, so 2
    // stands for logs and migrations.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                          "'sqlite_%'"))
                  .toInt(),
              2);

    // Started again on the same file, with the reader still open. A step applied twice would show
    // as a second name in the journal.
    writer.start();
    EXPECT_EQ(store.column(QStringLiteral("SELECT name FROM migrations")), QVariantList{"InitLogMigration"})
        << "a second start finds the step in the journal and does not apply it again";
}

TEST_F(LogStoreTest, LinesAreStoredAsWrittenAndEmptyOnesNotAtAll)
{
    writer.start();
    // The quote, the semicolon and the comment sign would break or cut a statement put together
    // from text, so the line comes back whole only if it is passed as a value.
    const QString quoted = QStringLiteral(R"(O'Brien said "ready"; DROP TABLE logs; --)");
    writer.write(quoted, QStringLiteral("orders.cpp"), QStringLiteral("run"), 42, 3);
    writer.write(QString(), QStringLiteral("x.cpp"), QStringLiteral("y"), 1, 3);
    // Null strings are the hard case here: the function column is NOT NULL, so a null value bound
    // as NULL would make the insert fail.
    writer.write(QStringLiteral("no place"), QString(), QString(), 0, 1);
    EXPECT_EQ(writer.acceptedCount(), 2u) << "an empty message is not queued";
    ASSERT_TRUE(waitFinished(writer.flush()));

    StoreReader store(path());
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM logs")).toInt(), 2);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT message FROM logs WHERE line = 42")).toString(), quoted);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT level || '|' || file || '|' || function || '|' || is_sync FROM logs "
                                          "WHERE line = 42"))
                  .toString(),
              QStringLiteral("3|orders.cpp|run|0"));
    // quote() gives '' for an empty text and NULL for a null value. Two empty texts thus make four
    // quote characters, while a null file would give NULL''.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT quote(file) || quote(function) FROM logs WHERE line = 0")).toString(),
              QStringLiteral("''''")) << "a line without file and function keeps empty texts, not NULL";
    // The stamp is in seconds; one in milliseconds would miss the 60 seconds of leeway by far.
    const qint64 stamp = store.scalar(QStringLiteral("SELECT timestamp FROM logs WHERE line = 42")).toLongLong();
    EXPECT_LE(qAbs(stamp - QDateTime::currentSecsSinceEpoch()), 60);
}

TEST_F(LogStoreTest, SecretsAreMaskedBeforeTheyAreStored)
{
    writer.start();
    // Three shapes of a secret: a quoted JSON value, a bare value that ends at a space, and a
    // bearer token. The line numbers 1 to 3 also give the order in which the messages are read
    // back.
    writer.write(QStringLiteral("[FLOW] name=auth_pin_code args={\"pin\":\"4821\",\"table\":3}"), {}, {}, 1, 2);
    writer.write(QStringLiteral("login password=hunter2 user=anna"), {}, {}, 2, 2);
    writer.write(QStringLiteral("Authorization: Bearer eyJhbGciOi.abc-def"), {}, {}, 3, 2);
    ASSERT_TRUE(waitFinished(writer.flush()));

    StoreReader store(path());
    const QVariantList messages = store.column(QStringLiteral("SELECT message FROM logs ORDER BY line"));
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].toString(), QStringLiteral("[FLOW] name=auth_pin_code args={\"pin\":\"***\",\"table\":3}"));
    EXPECT_EQ(messages[1].toString(), QStringLiteral("login password=*** user=anna"));
    EXPECT_EQ(messages[2].toString(), QStringLiteral("Authorization: Bearer ***"));
}

TEST_F(LogStoreTest, ReadGivesAtMostTheLimitOfUnsentLinesAndSyncedMarksExactlyThoseIds)
{
    writer.start();
    writeAndFlush(250);

    QFuture<QList<LogRow>> first = writer.read(100);
    ASSERT_TRUE(waitFinished(first));
    // The oldest unsent lines come first: ids 1 to 100, which carry the line numbers 0 to 99.
    const QList<LogRow> rows = first.result();
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.first().id, 1);
    EXPECT_EQ(rows.first().message, QStringLiteral("line 0"));
    EXPECT_EQ(rows.first().file, QStringLiteral("f.cpp"));
    EXPECT_EQ(rows.first().function, QStringLiteral("fn"));
    EXPECT_EQ(rows.last().line, 99);
    EXPECT_EQ(rows.last().level, 2);

    // Checked without waiting, so the future has to be finished already when synced() returns it.
    QFuture<void> none = writer.synced({});
    EXPECT_TRUE(none.isFinished()) << "an empty list runs no statement";

    // Ids with gaps between them show that the marking goes by the list and not by a range from
    // the first to the last.
    ASSERT_TRUE(waitFinished(writer.synced({3, 5, 9})));
    StoreReader store(path());
    EXPECT_EQ(store.column(QStringLiteral("SELECT id FROM logs WHERE is_sync = 1 ORDER BY id")),
              (QVariantList{3, 5, 9}));

    // Covers all 250 ids, including 3, 5 and 9 which are marked already, so marking a line twice
    // must do no harm.
    ASSERT_TRUE(waitFinished(writer.synced([] {
        QList<int> all;
        for (int id = 1; id <= 250; ++id)
            all << id;
        return all;
    }())));
    QFuture<QList<LogRow>> empty = writer.read(100);
    ASSERT_TRUE(waitFinished(empty));
    EXPECT_TRUE(empty.result().isEmpty()) << "no unsent lines: nothing to read";
}

TEST_F(LogStoreTest, ClearDropsTheTablesAndTheNextStartBuildsThemAgain)
{
    writer.start();
    writeAndFlush(5);
    // No flush follows: the tables have to be gone by the time clear() returns, because the reader
    // looks at once.
    writer.clear();
    {
        // The block closes this connection before the store is built anew below.
        StoreReader store(path());
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('logs', "
                                              "'migrations')"))
                      .toInt(),
                  0);
    }
    // Reading must still finish, with an empty list, though there is no table to select from.
    QFuture<QList<LogRow>> rows = writer.read();
    ASSERT_TRUE(waitFinished(rows));
    EXPECT_TRUE(rows.result().isEmpty()) << "a store without tables reads as empty";

    // Written between clear() and start(), when there is no table for it. The line has to stay
    // queued, and after the start it is the only one, as the five earlier lines went with the
    // tables.
    writer.write(QStringLiteral("while cleared"), {}, {}, 1, 2);
    writer.start();
    ASSERT_TRUE(waitFinished(writer.flush()));
    StoreReader store(path());
    EXPECT_EQ(store.column(QStringLiteral("SELECT name FROM migrations")), QVariantList{"InitLogMigration"});
    EXPECT_EQ(store.column(QStringLiteral("SELECT message FROM logs")), QVariantList{"while cleared"})
        << "lines written while the store had no tables wait for the next start";
}

TEST_F(LogStoreTest, LinesWrittenBeforeTheStartReachTheStoreOnceItIsOpen)
{
    for (int i = 0; i < 30; ++i)
        writer.write(QStringLiteral("early %1").arg(i), {}, {}, i, 1);
    // The flush is asked for before the store is open. Its future must stay pending and then be
    // finished by start(), not be dropped or reported as done too early.
    QFuture<void> flushed = writer.flush();
    EXPECT_FALSE(flushed.isFinished()) << "nothing is written before the store is open";
    writer.start();
    ASSERT_TRUE(waitFinished(flushed));
    StoreReader store(path());
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM logs")).toInt(), 30);
    // The smallest id belongs to "early 0", so the queue is written in the order in which it was
    // filled.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT message FROM logs ORDER BY id LIMIT 1")).toString(),
              QStringLiteral("early 0"));
}

// The helper program writes numbered lines ("line <n>") through the log store
// and reports each number once its line is committed; it is killed with
// SIGKILL while it goes on writing. Every reported line must be in the file,
// in order, and the file must be sound.
TEST_F(LogStoreTest, KillNineWhileWritingLosesNoCommittedLine)
{
    QProcess helper;
    helper.setProgram(QStringLiteral(VL_LOGSTORE_WRITER));
    helper.setArguments({dir.filePath(QStringLiteral("killed"))});
    // Errors of the helper go straight to the test's own output, while its standard output stays
    // readable here for the reports.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start();
    ASSERT_TRUE(helper.waitForStarted(10000));

    static const QRegularExpression report(QStringLiteral("^committed (\\d+)$"));
    qint64 committed = 0;
    int reports = 0;
    // Holds what has been read but not yet ended by a newline, so a report cut in two by the pipe
    // is put together before it is matched.
    QByteArray pending;
    ASSERT_TRUE(waitUntil(
        [&] {
            pending += helper.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QRegularExpressionMatch match = report.match(QString::fromLatin1(pending.left(end)));
                pending.remove(0, end + 1);
                if (match.hasMatch()) {
                    committed = match.captured(1).toLongLong();
                    ++reports;
                }
            }
            // Eight reports of 500 lines each mean at least 4000 committed lines before the kill.
            // The second condition stops the waiting early if the helper ends, and the assertion
            // below tells the two outcomes apart.
            return reports >= 8 || helper.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_EQ(helper.state(), QProcess::Running) << "the helper ended on its own";
    ASSERT_GT(committed, 0);
    ::kill(pid_t(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(10000));
    // Qt reports a process ended by a signal as crashed; a normal exit would mean that the kill
    // came too late to test anything.
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);

    StoreReader store(dir.filePath(QStringLiteral("killed/logs.db")));
    EXPECT_EQ(store.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const qint64 stored = store.scalar(QStringLiteral("SELECT count(*) FROM logs")).toLongLong();
    // More lines than reported are fine: a batch can be committed and the helper killed before its
    // report is printed or read.
    EXPECT_GE(stored, committed) << "every line reported committed before the kill is in the file";
    // The lines are there in the order they were written, none missing, none doubled.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM logs WHERE message <> 'line ' || (id - 1)")).toInt(),
              0);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT max(id) FROM logs")).toLongLong(), stored);
}

// A terminal started on a full disk, and a disk that fills up while it runs:
// the program goes on, the lines the store could not take are lost (flush
// still ends), and once there is room again the store has its tables and
// takes the lines that follow.
TEST_F(LogStoreTest, AFullDiskLosesLinesButTheStoreTakesTheNextOnesOnceThereIsRoom)
{
    // A process of its own is needed because the file size limit holds for a whole process and
    // would hit the test's own files too.
    QProcess helper;
    helper.setProgram(QStringLiteral(VL_LOGSTORE_WRITER));
    helper.setArguments({dir.filePath(QStringLiteral("full")), QStringLiteral("full")});
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start();
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    // The whole output is compared, so the helper must have come to its end, past all four rounds,
    // and must have printed nothing else.
    EXPECT_EQ(helper.readAllStandardOutput(), QByteArray("written\n"));

    StoreReader store(dir.filePath(QStringLiteral("full/logs.db")));
    EXPECT_EQ(store.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Of the 40 lines written, the 20 of "early" and "gone" met the full disk; the 20 of "late"
    // and "again" are left, in that order.
    QStringList expected;
    for (const char* prefix : {"late", "again"}) {
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i);
    }
    QStringList stored;
    for (const QVariant& message : store.column(QStringLiteral("SELECT message FROM logs ORDER BY id")))
        stored << message.toString();
    // Joined into one text so that a failure shows both lists in full.
    EXPECT_EQ(stored.join(QLatin1Char(',')).toStdString(), expected.join(QLatin1Char(',')).toStdString());
}
