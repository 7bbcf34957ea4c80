/*
 * Checks pool sizing, the answering of requests, the quit order and a live AppCore. The first
 * three tests use static functions on objects of their own and need no AppCore. Those on the
 * fixture share one AppCore, built before the first of them and deleted after the last, so what
 * one test leaves in it is there for the next. Its signals are recorded by SignalLog inside the
 * emit, which lets a test compare right after emitting, without an event loop.
 */
#include "appcore/appcore.h"
#include "appcore/quitsequence.h"
#include "appcoretestutils.h"
#include "exceptions/textexception.h"
#include "logcapture.h"

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QThreadPool>

#include <functional>

namespace {

// A service that records when it was stopped.
class RecordingService : public IService
{
public:
    // The journal is borrowed and shared by the services of one run, so the entries show the stop
    // order across them; it has to outlive them.
    RecordingService(QString name, QStringList* journal) : m_name(std::move(name)), m_journal(journal) {}
    void run() override {}
    void stop() override { *m_journal << m_name; }

private:
    QString m_name;
    QStringList* m_journal;
};

} // namespace

// The pool of five threads or less is doubled, and no thread of it ends for
// want of work (each keeps its store connection and prepared statements).
TEST(AppCore, ThreadPoolOfFiveOrLessIsDoubledAndItsThreadsStay)
{
    const QList<QPair<int, int>> table{{1, 2}, {4, 8}, {5, 10}, {6, 6}, {16, 16}};
    // The rows 5 to 10 and 6 to 6 pin the border: five threads are still doubled, six are left
    // alone.
    for (const auto& [given, expected] : table) {
        QThreadPool pool;
        pool.setMaxThreadCount(given);
        AppCore::setUpThreadPool(&pool);
        EXPECT_EQ(pool.maxThreadCount(), expected) << given;
        // QThreadPool takes a negative expiry timeout to mean that idle threads do not expire.
        EXPECT_LT(pool.expiryTimeout(), 0) << given;
    }
}

TEST(AppCore, ApproveRequestCallsOnlyACarriedCallback)
{
    QList<bool> answers;
    const std::function<void(bool)> callback = [&answers](bool result) { answers << result; };
    AppCore::answerRequest(true, QVariant::fromValue(callback));
    AppCore::answerRequest(false, QVariant::fromValue(callback));
    AppCore::answerRequest(true, QVariant());
    // Three requests without a usable callback: an empty variant, one of another type, and one
    // that holds the right type but an empty std::function, which would throw if called. None may
    // add an answer.
    AppCore::answerRequest(true, QVariant(5));
    AppCore::answerRequest(true, QVariant::fromValue(std::function<void(bool)>()));
    EXPECT_EQ(answers, (QList<bool>{true, false}));
}

TEST(AppCore, QuitStopsLocalSyncFlushesAPendingOutboxAndStopsEveryServiceInOrder)
{
    for (const int pending : {0, 1, 5}) {
        QStringList journal;
        RecordingService local(QStringLiteral("local"), &journal);
        RecordingService a(QStringLiteral("a"), &journal);
        RecordingService b(QStringLiteral("b"), &journal);
        // The local service is passed twice, as the one to stop first and as the last of the list,
        // so "local" appears at both ends of the journal. The flush sits between the first stop
        // and the rest, and runs for 1 and 5 pending entries but not for 0.
        QuitSequence::run(&local, pending, [&journal] { journal << QStringLiteral("flush"); }, {&a, &b, &local});
        const QStringList expected = pending > 0
                                         ? QStringList{"local", "flush", "a", "b", "local"}
                                         : QStringList{"local", "a", "b", "local"};
        EXPECT_EQ(journal, expected) << pending;
    }
}

class AppCoreTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Read before AppCore is built, since its constructor changes the global pool and the old
        // size would be lost.
        poolBefore = QThreadPool::globalInstance()->maxThreadCount();
        core = new AppCore();
    }
    static void TearDownTestSuite()
    {
        delete core;
        core = nullptr;
    }

    static inline int poolBefore = 0;
    static inline AppCore* core = nullptr;
};

TEST_F(AppCoreTest, ConstructionRaisesThePoolAndFillsTheBundle)
{
    // With 4 threads before, 8 are expected; with 8 before, still 8.
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), poolBefore <= 5 ? poolBefore * 2 : poolBefore);

    const QList<IService*> list = core->services.list();
    ASSERT_EQ(list.size(), AppServices::Count);
    const QList<IService*> expected{
        &core->dbService,           &core->envService,           &core->syncDBService,
        &core->kktService,          &core->printService,         &core->cashdrawService,
        &core->fiscalKktService,    &core->codeCheckService,     &core->rotationDBService,
        &core->logService,          &core->apiService,           &core->mathCoreService,
        &core->scanService,         &core->scaleService,         &core->acquiringService,
        &core->businessAccessService, &core->userAccessService,  &core->crashDumpService,
        &core->logicService,        &core->docsInBoxEgaisService, &core->docsInBoxMarkingService,
        &core->orderScreenAppService, &core->updateTerminalService, &core->localSyncDBService};
    // Compares pointers position by position, so the order of the bundle is checked as well as its
    // content.
    EXPECT_EQ(list, expected);
    EXPECT_EQ(ILogService::instance(), &core->logService);
}

TEST_F(AppCoreTest, NoticesOfTheBundleAreRelayedAndPushesFiltered)
{
    SignalLog errors(core, &AppCore::error);
    SignalLog pushes(core, &AppCore::push);
    SignalLog requests(core, &AppCore::request);

    emit core->scaleService.error(QStringLiteral("Весы"), QStringLiteral("Нет связи"));
    emit core->kktService.request(QStringLiteral("Касса"), QStringLiteral("Повторить?"), [](bool) {});
    // The time makes the text new to the push filter, which drops a repeated text even when it
    // comes from another service with another type.
    const QString text = QStringLiteral("Касса не найдена %1").arg(QDateTime::currentMSecsSinceEpoch());
    emit core->kktService.push(PushType::Error, text, false);
    emit core->printService.push(PushType::Success, text, false);     // same text, other type: dropped
    emit core->printService.push(PushType::Progress, text, true);     // forced: emitted
    emit core->printService.push(PushType::Error, QString(5000, QLatin1Char('z')), false);
    // The device service is not relayed, so the error count stays at the one from the scale
    // service.
    emit core->deviceService.error(QStringLiteral("not"), QStringLiteral("relayed"));

    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(std::get<1>(errors.at(0)), QStringLiteral("Нет связи"));
    EXPECT_EQ(requests.count(), 1);
    // Four pushes go in and three come out: the error, the forced progress and the long text,
    // which is cut from 5000 to 4096 characters.
    ASSERT_EQ(pushes.count(), 3);
    EXPECT_EQ(std::get<0>(pushes.at(0)), int(PushType::Error));
    EXPECT_EQ(std::get<0>(pushes.at(1)), int(PushType::Progress));
    EXPECT_EQ(std::get<1>(pushes.at(2)).size(), 4096);
}

TEST_F(AppCoreTest, RemoteDispatchWithoutALinkAnswersAtOnce)
{
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("got"), QJSValue());
    // Joins both arguments into one string, so a single comparison covers the message and its
    // description.
    const QJSValue callback = engine.evaluate(QStringLiteral("(function(m, d) { got = m + '|' + d; })"));
    LogCapture log;
    core->remoteDispatch(QStringLiteral("create_order"), {}, callback);
    core->remoteDispatch(QStringLiteral("create_order"), {}); // undefined callback
    EXPECT_EQ(engine.globalObject().property(QStringLiteral("got")).toString(),
              QStringLiteral("Сервер не доступен|Попробуйте в другой раз"));
    // Both calls log the failure, though the second had no callback to answer.
    EXPECT_EQ(log.matching(QStringLiteral("status=error msg=disconnected")).size(), 2);
}

TEST_F(AppCoreTest, DispatchRunsThroughTheFactory)
{
    QFuture<FlowResult> future = core->dispatch(QStringLiteral("no_such_menu"), {});
    // Waits with a limit first, so that a flow that hangs fails the test here instead of blocking
    // in waitForFinished().
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    try {
        // Rethrows the exception stored in the future; FAIL() is reached if the flow ended without
        // one.
        future.waitForFinished();
        FAIL() << "an unknown flow fails";
    } catch (const TextException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неизвестное действие"));
    }
}
