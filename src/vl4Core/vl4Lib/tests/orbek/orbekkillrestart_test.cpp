// A kill -9 of the terminal while its sales wait in the fiscal queue of an
// Orbek register (the fiscal area's helper program, its register the rvk10
// register emulator on 127.0.0.1), then a restart on the same store: every
// sale reaches the register once. A sale the register had already taken when
// the kill came is not sent again (its journal row says it was cut off); the
// emulator tells which it finished.

#include <gtest/gtest.h>

#include "eventloop.h"
#include "orbekkilllook.h"
#include "rvk10emulator.h"

#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Sale k of the helper: 850.00, k.00 of it by card.
constexpr int OrbekKillSales = 5;

class OrbekKillRestart : public testing::Test
{
protected:
    QStringList helperArgs()
    {
        return {QStringLiteral("--store"), dir().filePath(QStringLiteral("point.db")), QStringLiteral("--memory"),
                dir().filePath(QStringLiteral("unused.txt")), QStringLiteral("--orbek"),
                QStringLiteral("127.0.0.1:%1").arg(emulator().port())};
    }

    void start(QProcess& process, const QStringList& words)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VL_FISCAL_HELPER), helperArgs() + words);
    }

    QMap<int, int> finishedSales() { return ::finishedSales(emulator()); }
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        return storeColumn(dir().filePath(QStringLiteral("point.db")), sql, values);
    }

    // The helper's "recover" run on the same store and register, to its end.
    void recover()
    {
        QProcess second;
        start(second, {QStringLiteral("recover")});
        QByteArray said;
        ASSERT_TRUE(waitUntil(
            [&] {
                said += second.readAllStandardOutput();
                return said.contains("DONE") || second.state() == QProcess::NotRunning;
            },
            90000)) << said.toStdString();
        ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        EXPECT_TRUE(said.contains("DONE")) << said.toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << said.toStdString();
    }

    // The helper's sales, the register's answer to the first one it closes
    // held back `answerMs`; returns once the others wait in the queue (the
    // helper builds the sales' tasks on the pool, and a busy machine may queue
    // the last of them after the first reached the register), the helper
    // still running.
    void sellTillTheOthersWait(QProcess& process, int answerMs)
    {
        ASSERT_EQ(emulator().control(QStringLiteral("delay-answer-to fiscal 6232 %1 1").arg(answerMs)),
                  QStringLiteral("OK"));
        start(process, {QStringLiteral("sales"), QString::number(OrbekKillSales), QStringLiteral("0")});
        ASSERT_TRUE(waitUntil(
            [&] {
                return (!finishedSales().isEmpty()
                        && column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state = 0"))
                               == QStringList{QString::number(OrbekKillSales - 1)})
                    || process.state() == QProcess::NotRunning;
            },
            60000));
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardOutput().toStdString();
    }

    // Whether the sale's fiscal task has its row in the queue of the stopped
    // (or running) helper: the service took it, and it is not finished yet.
    bool queued(int sale) { return inQueue(dir().filePath(QStringLiteral("point.db")), sale); }

    // Flagged for a check on the register (the register could not tell what
    // it did with the sale), naming the sale by its order's number: "(чек
    // заказа №5)" after the reason, or "проверьте, есть ли на кассе чек
    // заказа №5" where the person is to look for the receipt, the journal
    // row's "(задача …)" after it or not.
    bool cutOff(int sale)
    {
        const QRegularExpression named(QStringLiteral("№%1(?!\\d)").arg(sale));
        const QStringList flags = column(QStringLiteral("SELECT error_message FROM kkt_task WHERE error_code = -15"));
        return std::any_of(flags.cbegin(), flags.cend(), [&](const QString& text) { return named.match(text).hasMatch(); });
    }
    int fiscalised(int sale) { return fiscalRecords(dir().filePath(QStringLiteral("point.db")), sale); }

    // A new store and register (each round of a test on its own).
    void fresh()
    {
        keepStoreOnFailure();
        emulatorRun.reset();
        dirRun = std::make_unique<QTemporaryDir>();
        emulatorRun = std::make_unique<Rvk10Emulator>(QStringLiteral(VL_RVK10_EMULATOR));
    }
    void SetUp() override
    {
        fresh();
        ASSERT_NE(emulatorRun->port(), 0) << "the register emulator did not start";
    }
    void TearDown() override { keepStoreOnFailure(); }

    // With VL_KEEP_FAILED_STORE set, the store of a failed round stays on
    // disk (its folder named on stderr) for a look afterwards.
    void keepStoreOnFailure()
    {
        if (!dirRun || !HasFailure() || qEnvironmentVariableIsEmpty("VL_KEEP_FAILED_STORE") || !dirRun->autoRemove())
            return;
        dirRun->setAutoRemove(false);
        std::fprintf(stderr, "store kept in %s\n", qPrintable(dirRun->path()));
    }

    std::unique_ptr<QTemporaryDir> dirRun;
    std::unique_ptr<Rvk10Emulator> emulatorRun;
    QTemporaryDir& dir() { return *dirRun; }
    Rvk10Emulator& emulator() { return *emulatorRun; }
};

// The first sale the register takes is closed there, its answer held back;
// the kill comes while the other sales wait in the queue. After the restart
// the register is asked about that one first, and it is never sent again;
// the others go through: each sale is on the register once, each of the
// others has its fiscal data once.
TEST_F(OrbekKillRestart, ASaleKilledInTheQueueReachesTheRegisterExactlyOnce)
{
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(sellTillTheOthersWait(first, 20000));
    first.kill(); // SIGKILL, with the first answer still held back
    ASSERT_TRUE(first.waitForFinished(10000));
    const QMap<int, int> before = finishedSales();
    ASSERT_EQ(before.size(), 1);
    const int taken = before.firstKey();
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state = 0")),
              QStringList{QString::number(OrbekKillSales - 1)});

    recover();
    QMap<int, int> once;
    for (int k = 1; k <= OrbekKillSales; ++k)
        once[k] = 1;
    EXPECT_EQ(finishedSales(), once);
    // The register made the taken one: stored from its document, or flagged
    // for a check where the register could not tell.
    EXPECT_TRUE(fiscalised(taken) == 1 || cutOff(taken)) << "sale " << taken;
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state <> 3")), QStringList{"0"});
    for (int k = 1; k <= OrbekKillSales; ++k) {
        if (k != taken) {
            EXPECT_EQ(fiscalised(k), 1) << k;
        }
        EXPECT_LE(fiscalised(k), 1) << k;
    }
}

// Killed once a random number of the sales is finished on the register
// (whatever it was doing then), a few times: after the restart no sale is on
// the register twice, and each is there once or was cut off on the register.
TEST_F(OrbekKillRestart, KilledAtRandomPointsNoSaleIsRepeatedOrLost)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        if (round > 0)
            fresh();
        const int after = 1 + int(random.bounded(OrbekKillSales - 1));
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed after " << after << " sales");
        QProcess burst;
        start(burst, {QStringLiteral("sales"), QString::number(OrbekKillSales), QStringLiteral("0")});
        ASSERT_TRUE(waitUntil(
            [&] {
                const QMap<int, int> done = finishedSales();
                return done.size() >= after || burst.state() == QProcess::NotRunning;
            },
            60000));
        burst.kill();
        ASSERT_TRUE(burst.state() == QProcess::NotRunning || burst.waitForFinished(10000));
        // The sales the service had taken when the kill came: on the register
        // already, or in its queue. The helper builds the sales' tasks on the
        // pool, so on a busy machine a sale may not have reached the queue yet:
        // that one was never taken and must not appear after the restart.
        const QMap<int, int> before = finishedSales();
        QSet<int> taken;
        for (int k = 1; k <= OrbekKillSales; ++k) {
            if (before.contains(k) || queued(k))
                taken.insert(k);
        }

        recover();
        const QMap<int, int> done = finishedSales();
        for (int k = 1; k <= OrbekKillSales; ++k) {
            EXPECT_LE(done.value(k), 1) << "sale " << k;
            if (taken.contains(k)) {
                EXPECT_TRUE((done.value(k) == 1 && fiscalised(k) == 1) || cutOff(k)) << "sale " << k << " lost";
            } else {
                EXPECT_EQ(done.value(k), 0) << "sale " << k << " was never taken, yet reached the register";
            }
            EXPECT_LE(fiscalised(k), 1) << "sale " << k;
        }
        EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state <> 3")), QStringList{"0"});
    }
}

// Another program holds the store's write lock while the register makes the
// sales (the service's writes wait for it, the register goes on), and the
// kill comes before any of their answers is stored: after the restart each
// sale is on the register once, and each has its fiscal data from its own
// document. The register made several documents since the first of them was
// sent, but it reads each back by its number with the sale's mark: each sale
// takes the one document that names it, and none is left to a person.
TEST_F(OrbekKillRestart, SalesKilledWithTheirAnswersUnstoredEachTakeTheDocumentThatNamesThem)
{
    // The first answer comes late, so that the others wait in the queue (their
    // rows in the store) when the lock is taken.
    QProcess burst;
    ASSERT_NO_FATAL_FAILURE(sellTillTheOthersWait(burst, 3000));
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("orbek-kill-lock"));
        lock.setDatabaseName(dir().filePath(QStringLiteral("point.db")));
        ASSERT_TRUE(lock.open());
        QSqlQuery begin(lock);
        ASSERT_TRUE(begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) << begin.lastError().text().toStdString();
        const bool made = waitUntil(
            [&] { return finishedSales().size() == OrbekKillSales || burst.state() == QProcess::NotRunning; }, 60000);
        burst.kill();
        burst.waitForFinished(10000);
        QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
        lock.close();
        ASSERT_TRUE(made);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("orbek-kill-lock"));
    ASSERT_EQ(burst.state(), QProcess::NotRunning);
    // None of the answers is in the store: the restart finds each sale sent.
    for (int k = 1; k <= OrbekKillSales; ++k)
        ASSERT_EQ(fiscalised(k), 0) << "sale " << k;

    recover();
    QMap<int, int> once;
    for (int k = 1; k <= OrbekKillSales; ++k)
        once[k] = 1;
    EXPECT_EQ(finishedSales(), once);
    for (int k = 1; k <= OrbekKillSales; ++k) {
        EXPECT_EQ(fiscalised(k), 1) << "sale " << k;
        EXPECT_FALSE(cutOff(k)) << "sale " << k << " left to a person";
    }
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
}

// "Повторить" of a sale the register refused (out of paper), killed once the
// register closed the repeated document and before its answer came: after
// the restart the register's document completes the refused row (its error
// cleared) and is the receipt's record, once; the sale is on the register
// once, and no other row tells of it.
TEST_F(OrbekKillRestart, ARepetitionKilledAfterTheRegisterClosedItCompletesItsRowOnce)
{
    const auto runToTheEnd = [this](const QString& word) {
        QProcess run;
        start(run, {word});
        QByteArray said;
        EXPECT_TRUE(waitUntil(
            [&] {
                said += run.readAllStandardOutput();
                return run.state() == QProcess::NotRunning;
            },
            90000));
        return said + run.readAllStandardOutput();
    };
    ASSERT_TRUE(emulator().control(QStringLiteral("paper-out on")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(runToTheEnd(QStringLiteral("refused")).contains("REFUSED"));
    ASSERT_TRUE(finishedSales().isEmpty());
    const QString row = column(QStringLiteral("SELECT uuid FROM kkt_task WHERE name = 'Sell' AND is_completed = 0")).value(0);
    ASSERT_FALSE(row.isEmpty());

    ASSERT_TRUE(emulator().control(QStringLiteral("paper-out off")).startsWith(QLatin1String("OK")));
    ASSERT_EQ(emulator().control(QStringLiteral("delay-answer-to fiscal 6232 20000 1")), QStringLiteral("OK"));
    QProcess repeating;
    start(repeating, {QStringLiteral("repeat")});
    ASSERT_TRUE(waitUntil([&] { return !finishedSales().isEmpty() || repeating.state() == QProcess::NotRunning; },
                          60000));
    ASSERT_EQ(repeating.state(), QProcess::Running) << repeating.readAllStandardOutput().toStdString();
    repeating.kill(); // SIGKILL, the register's answer still held back
    ASSERT_TRUE(repeating.waitForFinished(10000));

    recover();
    EXPECT_EQ(finishedSales(), (QMap<int, int>{{1, 1}}));
    EXPECT_EQ(fiscalised(1), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' || "
                                    "COALESCE(error_message, '') FROM kkt_task WHERE uuid = ?"),
                     {row}),
              QStringList{"1:0:"});
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE name IN ('Sell', 'Custom')")), QStringList{"1"});
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});

    // A second "Повторить" makes no second document.
    const QByteArray again = runToTheEnd(QStringLiteral("repeat"));
    EXPECT_FALSE(again.contains(" ok")) << again.toStdString();
    EXPECT_EQ(finishedSales(), (QMap<int, int>{{1, 1}}));
}

} // namespace
