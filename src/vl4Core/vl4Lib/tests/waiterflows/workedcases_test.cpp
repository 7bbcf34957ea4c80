// The worked cases of the waiter flows run in this process, through the
// remote dispatch as the local link hands a device's request over. The same
// table runs through the link against a terminal process (waiterlink_test).

#include "cloudflowsfixture.h"
#include "waitercases.h"

#include "appcore/flowdispatcher.h"
#include "appcore/remoteflowuser.h"
#include "exceptions/appexception.h"
#include "services/kkt/service.h"

#include <QPromise>

using namespace waiterflows;

namespace {

class WorkedCasesTest : public CloudFlowsTest
{
protected:
    void SetUp() override
    {
        CloudFlowsTest::SetUp();
        if (HasFatalFailure())
            return;
        TermianlConfig terminal = env->terminalConfig.value();
        terminal.is_master = true;
        env->terminalConfig.setValue(terminal);
        context = {general.uuid, general.created_at, nowSecs()};
        for (const waitercases::Statement& statement : waitercases::venue(context))
            exec(statement.sql, statement.values);
        env->updateAllModels();
        ASSERT_TRUE(waitUntil([&] { return !env->fullRefreshPending; }, 60000));
        // The terminal's own register service, with no register set up.
        registers = std::make_unique<Kkt::Service>(env.get());
        services.kktService = registers.get();
        dispatcher = std::make_unique<FlowDispatcher>(env.get(), &services);
    }

    void TearDown() override
    {
        dispatcher.reset();
        services.kktService = nullptr;
        registers.reset();
        CloudFlowsTest::TearDown();
    }

    // The answer the device gets: empty for success, else the message and the description.
    QStringList remote(const waitercases::Case& testCase)
    {
        QJsonObject args = waitercases::argumentsOf(testCase, [this](const QString& sql) {
            return scalar(sql).toString();
        });
        if (testCase.userId != 0)
            args = RemoteFlowUser::stamp(args, testCase.userId);
        auto promise = QSharedPointer<QPromise<FlowResult>>::create();
        promise->start();
        QFuture<FlowResult> future = promise->future();
        dispatcher->runRemoteDispatch(testCase.flow, args, promise);
        promise.reset();
        if (!waitUntil([&] { return future.isFinished(); }, 60000))
            return {QStringLiteral("no answer")};
        QCoreApplication::processEvents();
        try {
            future.waitForFinished(); // a refusal stored in the promise is thrown here
        } catch (const AppException& error) {
            return {error.message(), error.description()};
        }
        if (future.resultCount() == 0)
            return {QStringLiteral("cancelled")};
        const QList<QJSValue> values = future.result().values();
        if (FlowResult::isFailure(values))
            return {FlowResult::message(values), FlowResult::description(values)};
        return {};
    }

    waitercases::Context context;
    std::unique_ptr<Kkt::Service> registers;
    std::unique_ptr<FlowDispatcher> dispatcher;
};

TEST_F(WorkedCasesTest, EveryCaseOfTheTable)
{
    for (const waitercases::Case& testCase : waitercases::cases(context)) {
        SCOPED_TRACE(testCase.name.toStdString());
        EXPECT_EQ(remote(testCase), testCase.answer);
        for (const waitercases::Check& check : testCase.checks)
            EXPECT_EQ(scalar(check.sql).toString(), check.expected) << check.sql.toStdString();
    }
    // The bookings went to the cloud first.
    EXPECT_EQ(resourceRequests().filter("/v1/orders").size(), 3);
}

} // namespace
