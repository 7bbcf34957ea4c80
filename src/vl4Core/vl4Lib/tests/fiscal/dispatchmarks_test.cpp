// The file of dispatch marks: a mark appended survives the program, a line
// cut short is never read and never swallows the next mark, and a compaction
// keeps every mark the queue still needs (also those written while it read
// the queue). After a restart, a task whose mark is only in the file (or whose
// journal row was linked) is resolved by the register and never sent blind;
// a task without either runs once, unless the run that left it may have been
// ended by a power cut.

#include "devicefixture.h"

#include "devices/kkt/tasks/cashintask.h"
#include "services/kkt/dispatchmarks.h"
#include "services/kkt/taskcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QSet<QString> reread(const QString& path)
{
    return Kkt::DispatchMarks(path).marked();
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

TEST(DispatchMarks, AMarkOutlivesTheObjectAndALineCutShortIsNeitherReadNorSwallowsTheNext)
{
    QTemporaryDir dir;
    const QString path = Kkt::DispatchMarks::pathFor(dir.filePath(QStringLiteral("point.db")));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("point.db-kktmarks")));
    const QString a = uuid(), b = uuid(), c = uuid();
    {
        Kkt::DispatchMarks marks(path);
        QString error;
        ASSERT_TRUE(marks.mark(a, &error)) << error.toStdString();
        ASSERT_TRUE(marks.mark(b, &error)) << error.toStdString();
    }
    EXPECT_EQ(reread(path), (QSet<QString>{a, b}));

    // A power loss in the middle of a line, and a line of something else.
    append(path, "not a mark\n" + c.left(20).toLatin1());
    EXPECT_EQ(reread(path), (QSet<QString>{a, b}));
    {
        Kkt::DispatchMarks marks(path);
        QString error;
        ASSERT_TRUE(marks.mark(c, &error)) << error.toStdString();
    }
    EXPECT_EQ(reread(path), (QSet<QString>{a, b, c}));
}

// Which run a power cut may have ended: the last run named its boot and did
// not close, and the machine has been started again since. Marks a run that
// closed, or that only the program's end (same boot) cut off, are all there.
TEST(DispatchMarks, MarksMayBeLostOnlyWhenTheLastRunDidNotCloseBeforeANewBoot)
{
    const QString mark = uuid();
    struct Case
    {
        const char* file; // before the run; null: no file
        const char* boot; // the boot the run is in
        bool mayBeLost;
    };
    const QByteArray m = mark.toLatin1();
    const Case cases[] = {
        {nullptr, "B", false},
        {"%1\n", "B", false},                          // an earlier version's file
        {"boot A\n%1\n", "A", false},                  // the program ended, the machine did not
        {"boot A\n%1\nclosed\n", "B", false},         // closed before the machine went down
        {"boot A\n%1\n", "B", true},                   // a power cut
        {"boot A\nclosed\nboot A\n%1\n", "B", true}, // the last run counts
        {"boot A\n%1\nclosed\nboot B\n", "C", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "no file") + " in boot " + c.boot);
        QTemporaryDir dir;
        const QString path = Kkt::DispatchMarks::pathFor(dir.filePath(QStringLiteral("point.db")));
        if (c.file)
            append(path, QByteArray(c.file).replace("%1", m));
        Kkt::DispatchMarks::useBootId(c.boot);
        const Kkt::DispatchMarks marks(path);
        EXPECT_EQ(marks.marksMayBeLost(), c.mayBeLost);
        EXPECT_EQ(marks.marked().contains(mark), c.file != nullptr);
    }
    Kkt::DispatchMarks::useBootId({});
}

// Each run names its boot before its first mark and says it closed after its
// last one; both lines are read past, and a compaction keeps naming the run.
TEST(DispatchMarks, ARunNamesItsBootFirstAndClosesLast)
{
    QTemporaryDir dir;
    const QString path = Kkt::DispatchMarks::pathFor(dir.filePath(QStringLiteral("point.db")));
    const QString a = uuid(), b = uuid();
    Kkt::DispatchMarks::useBootId("A");
    {
        Kkt::DispatchMarks marks(path);
        QString error;
        ASSERT_TRUE(marks.mark(a, &error)) << error.toStdString();
    }
    const auto text = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(text(), "boot A\n" + a.toLatin1() + "\nclosed\n");
    {
        Kkt::DispatchMarks marks(path);
        EXPECT_FALSE(marks.marksMayBeLost());
        QString error;
        ASSERT_TRUE(marks.mark(b, &error)) << error.toStdString();
        ASSERT_TRUE(marks.compact([&] { return QSet<QString>{b}; }));
        EXPECT_EQ(text(), "boot A\n" + b.toLatin1() + "\n");
    }
    Kkt::DispatchMarks::useBootId("B");
    EXPECT_FALSE(Kkt::DispatchMarks(path).marksMayBeLost()) << "the run before closed";
    Kkt::DispatchMarks::useBootId({});
}

TEST(DispatchMarks, AFileThatCannotBeWrittenRefusesTheMarkWithItsReason)
{
    QTemporaryDir dir;
    Kkt::DispatchMarks marks(dir.filePath(QStringLiteral("missing/point.db-kktmarks")));
    QString error;
    EXPECT_FALSE(marks.mark(uuid(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(marks.marked().isEmpty());
}

// A disk that fills up in the middle of a mark: the mark is refused, and the
// part of its line that reached the file does not swallow the next mark once
// there is room again. The full disk is a child process whose file size limit
// lets the file grow by a few bytes only.
TEST(DispatchMarks, AMarkCutShortByAFullDiskIsRefusedAndTheNextOneIsStillRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("point.db-kktmarks"));
    const QString kept = uuid(), cut = uuid(), next = uuid();
    {
        Kkt::DispatchMarks marks(path);
        QString error;
        ASSERT_TRUE(marks.mark(kept, &error)) << error.toStdString();
    }
    const qint64 size = QFileInfo(path).size();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 1: the cut mark was taken; 2: the next one was refused.
        std::signal(SIGXFSZ, SIG_IGN);
        Kkt::DispatchMarks marks(path);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        limit.rlim_cur = rlim_t(size + 10);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        if (marks.mark(cut, &error))
            ::_exit(1);
        limit.rlim_cur = hard;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(marks.mark(next, &error) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(QFileInfo(path).size(), size + 37) << "the limit left no part of the cut line";
    EXPECT_EQ(reread(path), (QSet<QString>{kept, next}));
}

TEST(DispatchMarks, ACompactionKeepsTheMarksTheQueueStillNeedsAndThoseWrittenMeanwhile)
{
    QTemporaryDir dir;
    for (const bool inFile : {true, false}) {
        SCOPED_TRACE(inFile ? "file" : "memory");
        const QString path = inFile ? dir.filePath(QStringLiteral("point.db-kktmarks")) : QString();
        Kkt::DispatchMarks marks(path);
        const QString done = uuid(), queued = uuid(), meanwhile = uuid();
        QString error;
        ASSERT_TRUE(marks.mark(done, &error));
        ASSERT_TRUE(marks.mark(queued, &error));

        // A queue that cannot be read: nothing is dropped.
        EXPECT_FALSE(marks.compact([]() -> QSet<QString> { throw std::runtime_error("locked"); }));
        EXPECT_EQ(marks.marked(), (QSet<QString>{done, queued}));

        EXPECT_TRUE(marks.compact([&] {
            // A task handed to its driver while the queue is read.
            EXPECT_TRUE(marks.mark(meanwhile, &error));
            return QSet<QString>{queued};
        }));
        EXPECT_EQ(marks.marked(), (QSet<QString>{queued, meanwhile}));
        const QString after = uuid();
        ASSERT_TRUE(marks.mark(after, &error));
        if (inFile) {
            EXPECT_EQ(reread(path), (QSet<QString>{queued, meanwhile, after}));
            EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
        }
    }
}

// The file is rewritten once CompactionMarks marks came since the last
// compaction, or, where that compaction read more queue rows than that (a
// backlog of queued tasks), once as many marks came as it read rows: a burst
// of many sales would otherwise read the whole backlog at every 1024 marks.
TEST(DispatchMarks, ACompactionIsWantedOnceAsManyMarksCameAsItsLastReadingOfTheQueueListed)
{
    constexpr qsizetype Least = Kkt::DispatchMarks::CompactionMarks;
    const struct
    {
        const char* what;
        qsizetype rows;    // queue rows the last compaction read
        qsizetype marked;  // of them, entries marked before it (kept)
        qsizetype wanted;  // new marks after which the next one is wanted
    } cases[] = {
        {"an empty queue", 0, 0, Least},
        {"a short queue", Least / 4, 0, Least},
        {"a queue as long as the least count", Least, 0, Least},
        {"a backlog", 3 * Least, 0, 3 * Least},
        {"a backlog holding marked entries", 2 * Least, Least / 2, 2 * Least},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        for (const bool inFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inFile ? " (file)" : " (memory)"));
            const QString path = inFile ? dir.filePath(QStringLiteral("%1.db-kktmarks").arg(c.rows)) : QString();
            Kkt::DispatchMarks marks(path);
            QString error;
            QSet<QString> queue;
            for (qsizetype at = 0; at < c.rows; ++at)
                queue << uuid();
            // The marked entries still queued, and some whose rows are gone.
            auto entry = queue.cbegin();
            for (qsizetype at = 0; at < c.marked; ++at, ++entry)
                ASSERT_TRUE(marks.mark(*entry, &error));
            for (int at = 0; at < 3; ++at)
                ASSERT_TRUE(marks.mark(uuid(), &error));
            ASSERT_TRUE(marks.compact([&] { return queue; }));
            ASSERT_EQ(marks.marked().size(), c.marked);

            for (qsizetype at = 1; at < c.wanted; ++at)
                ASSERT_TRUE(marks.mark(uuid(), &error));
            EXPECT_FALSE(marks.wantsCompaction()) << "after " << c.wanted - 1 << " marks";
            ASSERT_TRUE(marks.mark(uuid(), &error));
            EXPECT_TRUE(marks.wantsCompaction()) << "after " << c.wanted << " marks";

            // Once the backlog is gone, the least count holds again.
            ASSERT_TRUE(marks.compact([] { return QSet<QString>{}; }));
            for (qsizetype at = 1; at < Least; ++at)
                ASSERT_TRUE(marks.mark(uuid(), &error));
            EXPECT_FALSE(marks.wantsCompaction());
            ASSERT_TRUE(marks.mark(uuid(), &error));
            EXPECT_TRUE(marks.wantsCompaction());
        }
    }
}

// A mark carries the register's document counter from before the send: the
// last mark of an entry holds, an earlier version's lines (the entry alone)
// are read as marks without a counter, and a compaction keeps the counters
// of the marks it keeps.
TEST(DispatchMarks, AMarkKeepsTheCounterBeforeTheSendThroughARestartAndACompaction)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("point.db-kktmarks"));
    const QString sent = uuid(), again = uuid(), old = uuid(), unknown = uuid();
    append(path, old.toLatin1() + '\n' + uuid().toLatin1() + " x\n");
    {
        Kkt::DispatchMarks marks(path);
        QString error;
        ASSERT_TRUE(marks.mark(sent, 41, &error));
        ASSERT_TRUE(marks.mark(again, 7, &error));
        ASSERT_TRUE(marks.mark(again, 9, &error)); // sent once more, at a later counter
        ASSERT_TRUE(marks.mark(unknown, -1, &error));
    }
    {
        Kkt::DispatchMarks marks(path);
        EXPECT_EQ(marks.marked(), (QSet<QString>{sent, again, old, unknown}));
        EXPECT_EQ(marks.documentBefore(sent), 41);
        EXPECT_EQ(marks.documentBefore(again), 9);
        EXPECT_EQ(marks.documentBefore(old), -1);
        EXPECT_EQ(marks.documentBefore(unknown), -1);
        EXPECT_EQ(marks.markOrder().indexOf(sent), 1);
        EXPECT_TRUE(marks.compact([&] { return QSet<QString>{sent}; }));
    }
    Kkt::DispatchMarks marks(path);
    EXPECT_EQ(marks.marked(), QSet<QString>{sent});
    EXPECT_EQ(marks.documentBefore(sent), 41);
}

class MarkRecoveryTest : public DeviceFixture
{
protected:
    // A queued cash deposit of `sum` on the register, as an earlier run left it.
    QString queueRow(const QString& reg, int sum, const QString& journalUuid = QString(), const QVariant& state = 0)
    {
        const QString entry = uuid();
        const Kkt::CashInTask task(sum, QStringLiteral("Иванов"), QStringLiteral("770000000001"));
        insertRow(QStringLiteral("kkt_task_queue"),
                  {{"uuid", entry}, {"kkt_uuid", reg}, {"task", QString::fromUtf8(Kkt::TaskCodec::formText(task))},
                   {"context", "{}"}, {"state", state}, {"journal_uuid", journalUuid.isEmpty() ? QVariant() : journalUuid},
                   {"created_at", 1}, {"updated_at", 1}});
        return entry;
    }
    static QList<int> deposited() { return ScriptedRegister::depositedSums(); }
};

TEST_F(MarkRecoveryTest, ATaskMarkedOnlyInTheFileOrLinkedToItsJournalRowIsNeverSentAgain)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    // The service of SetUp goes: the next one reads what this run left.
    kkt.reset();
    const QString marked = queueRow(reg, 101);
    queueRow(reg, 102, uuid());
    queueRow(reg, 103);
    append(Kkt::DispatchMarks::pathFor(store.path()), marked.toLatin1() + '\n');

    kkt = std::make_unique<Kkt::Service>(env.get());
    startRegisters(1);
    // The register is asked first; without the counter it had before the
    // sends nothing proves what it did with them: a person checks them.
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state <> 3")) == 0
               && count(QStringLiteral("kkt_task")) == 3;
    }));
    EXPECT_EQ(deposited(), QList<int>{103});
    EXPECT_EQ(column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) FROM kkt_task "
                                    "ORDER BY is_completed, rowid")),
              (QStringList{"0:-15", "0:-15", "1:0"}));
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3")), 2);
}

// A run that a power cut may have ended may have lost the marks of the tasks
// it sent last: every task it left queued is then resolved by the register,
// and, without a counter from before a send, flagged for a check; none is
// sent again. After a run that closed, or only the program's end, the tasks
// without a mark are sent.
TEST_F(MarkRecoveryTest, TasksLeftByARunAPowerCutMayHaveEndedAreNeverSentAgain)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    struct Case
    {
        const char* left; // the marks file the last run left
        bool sent;
    };
    const Case cases[] = {
        {"boot earlier\n", false},
        {"boot earlier\nclosed\n", true},
        {"boot now\n", true},
    };
    int sum = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        kkt.reset();
        ScriptedRegister::script() = ScriptedRegister::Script();
        store.exec(QStringLiteral("DELETE FROM kkt_task"));
        const QString path = Kkt::DispatchMarks::pathFor(store.path());
        QFile::remove(path);
        append(path, c.left);
        queueRow(reg, ++sum);

        Kkt::DispatchMarks::useBootId("now");
        kkt = std::make_unique<Kkt::Service>(env.get());
        startRegisters(1);
        ASSERT_TRUE(waitUntil([&] {
            flushJournal();
            return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state <> 3")) == 0
                   && count(QStringLiteral("kkt_task")) == 1;
        }));
        EXPECT_EQ(deposited(), c.sent ? QList<int>{sum} : QList<int>{});
        EXPECT_EQ(column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) FROM kkt_task")),
                  QStringList{c.sent ? "1:0" : "0:-15"});
        store.exec(QStringLiteral("DELETE FROM kkt_task_queue"));
    }
    Kkt::DispatchMarks::useBootId({});
}

TEST_F(MarkRecoveryTest, ATaskWhoseQueueStateCannotBeReadIsNeverSentAgainAndIsFlaggedForACheck)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    kkt.reset();
    // Broken states of a row (a damaged file, a hand's edit): a text, an empty
    // text, a fraction, a number past a double, numbers no state has.
    const QVariant broken[] = {QStringLiteral("x"), QStringLiteral(""), 0.5, QStringLiteral("9e999"), -1, 7, qint64(1) << 32};
    int sum = 200;
    for (const QVariant& state : broken)
        queueRow(reg, ++sum, QString(), state);
    queueRow(reg, 300);

    kkt = std::make_unique<Kkt::Service>(env.get());
    startRegisters(1);
    const int rows = int(std::size(broken)) + 1;
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state <> 3")) == 0
               && count(QStringLiteral("kkt_task")) == rows;
    }));
    EXPECT_EQ(deposited(), QList<int>{300}) << "only the readable queued task reaches the register";
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE is_completed = 0 AND error_code = -15")),
              QStringList{QString::number(std::size(broken))});
}

} // namespace
