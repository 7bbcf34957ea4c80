/*
 * Runs flows through the dispatcher in its forms, a returned future, a script callback and a
 * promise supplied by the caller, and checks the outcome and the log lines. Small test flows
 * registered by name answer with chosen values, an exception or a cancellation. The first value of
 * a result decides: a falsy one or none means success, a truthy one becomes the error text and the
 * next value its description. Remote calls must pass an allow list before anything starts, and
 * arguments are masked and shortened for the log while the flow gets them unchanged.
 */
#include "appcore/flowargsmask.h"
#include "appcore/flowdispatcher.h"
#include "appcore/remoteflowallowlist.h"
#include "appcoretestutils.h"
#include "exceptions/textexception.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "flows/unknownflow.h"
#include "logcapture.h"

#include <gtest/gtest.h>

#include <QJSEngine>

#include "jscallback.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QtConcurrent>
#include <QtMath>

#include <atomic>
#include <memory>

namespace {

// Number of ValuesFlow objects alive, raised in the constructor and lowered in the destructor.
// Atomic, so the count stays right whichever thread destroys a flow.
std::atomic<int> liveFlows{0};

// JSON has no NaN, so it travels through the arguments as a text and becomes a real NaN here.
// Arrays, objects and undefined fall to the default and turn into an undefined script value.
QJSValue toJs(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return QJSValue(value.toBool());
    case QJsonValue::Double: return QJSValue(value.toDouble());
    case QJsonValue::String:
        return value.toString() == QLatin1String("NaN") ? QJSValue(qQNaN()) : QJSValue(value.toString());
    case QJsonValue::Null: return QJSValue(QJSValue::NullValue);
    default: return QJSValue();
    }
}

// Answers with the values of its "values" argument ("NaN" stands for NaN),
// from a pool thread when "pool" is true.
class ValuesFlow : public IFlow
{
public:
    ValuesFlow(AppEnv* env, const AppServices& services, const QJsonObject& params) : IFlow(env, services, params)
    {
        ++liveFlows;
    }
    ~ValuesFlow() override { --liveFlows; }

    QFuture<QList<QJSValue>> run() override
    {
        QList<QJSValue> values;
        for (const QJsonValue& value : params.value(QStringLiteral("values")).toArray())
            values << toJs(value);
        // A missing "pool" reads as false. The task captures a copy of the list, so it does not
        // touch this flow and can finish even if the flow is gone by then.
        if (params.value(QStringLiteral("pool")).toBool())
            return QtConcurrent::run([values] { return values; });
        // This future is already finished when run() returns, so the dispatcher meets the result
        // before it can attach anything to it.
        return QtFuture::makeReadyFuture(values);
    }
};

// Answers success with its whole arguments as compact JSON.
class EchoFlow : public IFlow
{
public:
    using IFlow::IFlow;
    QFuture<QList<QJSValue>> run() override
    {
        // The leading false marks success; without it the JSON text would come first, count as
        // truthy and be reported as an error. Tests therefore read the arguments from value 1.
        return QtFuture::makeReadyFuture(QList<QJSValue>{
            QJSValue(false), QJSValue(QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)))});
    }
};

// Its future ends with an exception instead of a result list.
class ThrowingFlow : public IFlow
{
public:
    using IFlow::IFlow;
    QFuture<QList<QJSValue>> run() override
    {
        QPromise<QList<QJSValue>> promise;
        promise.start();
        // The exception is stored in the future, not thrown out of run(), so the dispatcher has to
        // find it when it reads the result.
        promise.setException(TextException(QStringLiteral("Сбой"), QStringLiteral("подробно")));
        promise.finish();
        return promise.future();
    }
};

// Its future is cancelled.
class CanceledFlow : public IFlow
{
public:
    using IFlow::IFlow;
    QFuture<QList<QJSValue>> run() override
    {
        QPromise<QList<QJSValue>> promise;
        promise.start();
        // QPromise has no cancel() of its own, so the cancellation goes through its future. No
        // result is added, which leaves the result count at zero.
        promise.future().cancel();
        promise.finish();
        return promise.future();
    }
};

} // namespace

// The quoted names are the keys the tests pass to dispatch(). They are matched exactly, as the
// factory test at the end shows.
VL_REGISTER_FLOW(ValuesFlow, "test_values")
VL_REGISTER_FLOW(EchoFlow, "test_echo")

// A sign-in flow of the tests, so that real sign-in flows never run here.
class AuthTestFlow : public EchoFlow
{
public:
    using EchoFlow::EchoFlow;
};
// The name matters for masking: the argument "code" is hidden in the log under this name, while
// the same key is not secret for create_receipt_item.
VL_REGISTER_FLOW(AuthTestFlow, "auth_test_sign_in")
VL_REGISTER_FLOW(ThrowingFlow, "test_throwing")
VL_REGISTER_FLOW(CanceledFlow, "test_canceled")

namespace {

QJsonObject valuesArgs(const QJsonArray& values, bool pool = false)
{
    return {{QStringLiteral("values"), values}, {QStringLiteral("pool"), pool}};
}

// The outcome of the future form, waited for on the event loop.
struct FutureOutcome
{
    // Stays false when the wait runs out, so tests assert it before trusting the other fields.
    bool finished = false;
    // Filled in just when the future ended without a result and without an exception; a failed
    // flow leaves it false and sets hasError instead.
    bool canceled = false;
    QList<QJSValue> values;
    QString errorMessage;
    QString errorDescription;
    // Kept apart from the texts, because a failure can come with an empty description.
    bool hasError = false;
};

// Turns the ways a future can end into plain fields, so a test can compare them without its own
// try block. Values, cancellation and error exclude one another here.
FutureOutcome waitFor(QFuture<FlowResult> future)
{
    FutureOutcome outcome;
    // Polling through waitUntil() keeps the event loop turning, so work queued to this thread can
    // run; blocking on the future at once would hold that work up.
    outcome.finished = waitUntil([&] { return future.isFinished(); });
    try {
        // Rethrows an exception stored in the future, which sends failures to the catch block
        // before the results are looked at.
        future.waitForFinished();
        // result() may not be called on a future that holds none, as after a cancellation, so the
        // count is checked first.
        if (future.resultCount() > 0)
            outcome.values = future.result().values();
        else
            outcome.canceled = future.isCanceled();
    } catch (const AppException& e) {
        outcome.hasError = true;
        outcome.errorMessage = e.message();
        outcome.errorDescription = e.description();
    }
    return outcome;
}


class FlowDispatcherTest : public ::testing::Test
{
protected:
    // Declared before the dispatcher, which keeps a pointer to it: members are destroyed in
    // reverse order, so the services outlive the dispatcher.
    AppServices services;
    FlowDispatcher dispatcher{nullptr, &services};
    LogCapture log;
};

} // namespace

TEST_F(FlowDispatcherTest, UnknownFlowFailsTheFutureWithItsText)
{
    const FutureOutcome outcome = waitFor(dispatcher.dispatch(QStringLiteral("no_such_flow"), {}));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.hasError);
    EXPECT_EQ(outcome.errorMessage, QStringLiteral("Неизвестное действие"));
    EXPECT_EQ(outcome.errorDescription, QString());

    const QStringList lines = log.messages();
    // The size is asserted, not just expected, because the lines are then read by index.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // In the future form the start line is written before the factory is asked, so the order is
    // start, factory error, result.
    EXPECT_EQ(lines[0], QStringLiteral("[FLOW] name=\"no_such_flow\" args=\"{}\""));
    EXPECT_EQ(lines[1], QStringLiteral("[FLOW][FACTORY] status=error reason=unknown-flow-type name=\"no_such_flow\""));
    EXPECT_EQ(lines[2],
              QStringLiteral("[FLOW_RESULT] name=\"no_such_flow\" status=error msg=\"Неизвестное действие\" desc=\"\""));
    EXPECT_EQ(log.lines()[1].level, 2);
    EXPECT_EQ(log.lines()[2].level, 2);
    EXPECT_EQ(log.lines()[0].function, QStringLiteral("dispatch"));
}

TEST_F(FlowDispatcherTest, UnknownFlowAnswersTheCallbackWithItsText)
{
    JsCallback callback;
    dispatcher.dispatch(QStringLiteral("no_such_menu"), {}, callback.function);
    ASSERT_TRUE(waitUntil([&] { return callback.callCount() == 1; }));
    // The script gets a single argument: no empty description is added, unlike the future form,
    // where the description is present but empty.
    EXPECT_EQ(callback.arguments(0), QStringList{QStringLiteral("Неизвестное действие")});

    const QStringList lines = log.messages();
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // The registry's line comes first in the callback form.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[FLOW][FACTORY] status=error")));
    EXPECT_EQ(lines[1], QStringLiteral("[FLOW] name=\"no_such_menu\" args=\"{}\""));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(" status=error msg=\"Неизвестное действие\"")));
}

TEST_F(FlowDispatcherTest, ResultConvention)
{
    struct Row
    {
        const char* what;
        QJsonArray values;
        bool failure;
        QString message;
        QString description;
    };
    // The falsy rows show that the first value alone decides: "false with a payload" succeeds
    // although a text follows. Truthy values that are not texts are converted for the message, so
    // true reads "true" and 5 reads "5". A missing second value gives an empty description.
    const QList<Row> rows{
        {"no values", {}, false, {}, {}},
        {"empty text", {QString()}, false, {}, {}},
        {"false", {false}, false, {}, {}},
        {"zero", {0}, false, {}, {}},
        {"NaN", {QStringLiteral("NaN")}, false, {}, {}},
        {"null", {QJsonValue::Null}, false, {}, {}},
        {"false with a payload", {false, QStringLiteral("данные")}, false, {}, {}},
        {"one text", {QStringLiteral("Ошибка")}, true, QStringLiteral("Ошибка"), QString()},
        {"text and description", {QStringLiteral("Ошибка"), QStringLiteral("подробно")}, true,
         QStringLiteral("Ошибка"), QStringLiteral("подробно")},
        {"true", {true}, true, QStringLiteral("true"), QString()},
        {"a number", {5}, true, QStringLiteral("5"), QString()},
    };

    for (const Row& row : rows) {
        // A ready future is finished before the dispatcher attaches to it, a pool one may finish
        // later on another thread. Both timings must lead to the same outcome.
        for (const bool pool : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (pool ? " (pool)" : " (ready)"));
            // Cleared before each form, since contains() would otherwise be satisfied by a line
            // from the previous dispatch.
            log.clear();
            const FutureOutcome outcome =
                waitFor(dispatcher.dispatch(QStringLiteral("test_values"), valuesArgs(row.values, pool)));
            ASSERT_TRUE(outcome.finished);
            EXPECT_EQ(outcome.hasError, row.failure);
            if (row.failure) {
                EXPECT_EQ(outcome.errorMessage, row.message);
                EXPECT_EQ(outcome.errorDescription, row.description);
                EXPECT_TRUE(log.contains(QStringLiteral("[FLOW_RESULT] name=\"test_values\" status=error msg=")));
            } else {
                // Success passes the values on whole, including the falsy first one, so {false,
                // "данные"} still counts two.
                EXPECT_EQ(outcome.values.size(), row.values.size());
                EXPECT_TRUE(log.contains(QStringLiteral("[FLOW_RESULT] name=\"test_values\" status=ok")));
            }

            JsCallback callback;
            log.clear();
            dispatcher.dispatch(QStringLiteral("test_values"), valuesArgs(row.values, pool), callback.function);
            ASSERT_TRUE(waitUntil([&] { return callback.callCount() == 1; }));
            // The callback receives as many arguments as the flow gave values, on failure as well
            // as success; telling the two apart is left to the script.
            EXPECT_EQ(callback.arguments(0).size(), row.values.size());
            EXPECT_EQ(log.contains(QStringLiteral(" status=error")), row.failure);
            EXPECT_EQ(log.contains(QStringLiteral(" status=ok")), !row.failure);
        }
    }
    // Waits instead of checking once, because a flow may be deleted a little after its result has
    // been delivered.
    EXPECT_TRUE(waitUntil([] { return liveFlows.load() == 0; })) << "flows are deleted after their result";
}

TEST_F(FlowDispatcherTest, FailureLineEndsWithAnEmptyDescription)
{
    waitFor(dispatcher.dispatch(QStringLiteral("test_values"), valuesArgs({QStringLiteral("Нет смены")})));
    // The desc key is written even without a description, so failure lines keep one shape.
    EXPECT_EQ(log.matching(QStringLiteral("[FLOW_RESULT]")),
              QStringList{QStringLiteral("[FLOW_RESULT] name=\"test_values\" status=error msg=\"Нет смены\" desc=\"\"")});
}

TEST_F(FlowDispatcherTest, FlowFutureExceptionAndCancellation)
{
    const FutureOutcome thrown = waitFor(dispatcher.dispatch(QStringLiteral("test_throwing"), {}));
    EXPECT_TRUE(thrown.hasError);
    EXPECT_EQ(thrown.errorMessage, QStringLiteral("Сбой"));
    EXPECT_EQ(thrown.errorDescription, QStringLiteral("подробно"));
    // In the future form a thrown exception reaches the caller without a result line. The callback
    // form below does write one, which is why the final count of 1 belongs to the callback
    // dispatch although the log is not cleared in between.
    EXPECT_FALSE(log.contains(QStringLiteral("[FLOW_RESULT]")));

    const FutureOutcome canceled = waitFor(dispatcher.dispatch(QStringLiteral("test_canceled"), {}));
    EXPECT_TRUE(canceled.finished);
    // Cancellation is reported as such and not turned into an error, so a caller has to look for
    // it separately.
    EXPECT_TRUE(canceled.canceled);
    EXPECT_FALSE(canceled.hasError);

    // The screens are still answered.
    JsCallback callback;
    dispatcher.dispatch(QStringLiteral("test_throwing"), {}, callback.function);
    dispatcher.dispatch(QStringLiteral("test_canceled"), {}, callback.function);
    ASSERT_TRUE(waitUntil([&] { return callback.callCount() == 2; }));
    EXPECT_EQ(callback.arguments(0), (QStringList{QStringLiteral("Сбой"), QStringLiteral("подробно")}));
    // A script callback has no notion of a cancelled future, so it gets a general error text in
    // place of silence.
    EXPECT_EQ(callback.arguments(1).value(0), QStringLiteral("Неизвестная ошибка"));
    EXPECT_EQ(log.matching(QStringLiteral("[FLOW_RESULT] name=\"test_throwing\" status=error")).size(), 1);
}

TEST_F(FlowDispatcherTest, LongArgumentsAreLoggedCutButPassedWhole)
{
    // As compact JSON this is 12 characters before the letters, 3000 letters and 2 closing
    // characters, 3014 bytes in total and well over the 1024 kept for the log.
    const QJsonObject args{{QStringLiteral("comment"), QString(3000, QLatin1Char('a'))}};
    const FutureOutcome outcome = waitFor(dispatcher.dispatch(QStringLiteral("test_echo"), args));
    ASSERT_EQ(outcome.values.size(), 2);
    EXPECT_EQ(outcome.values[1].toString().toUtf8(), QJsonDocument(args).toJson(QJsonDocument::Compact));

    const QString logged = FlowArgsMask::logText(QStringLiteral("test_echo"), args);
    EXPECT_EQ(logged.toUtf8().size(), 1024);
    EXPECT_TRUE(logged.startsWith(QStringLiteral("{\"comment\":\"aaa")));
    const QString line = log.matching(QStringLiteral("[FLOW] name=\"test_echo\"")).value(0);
    // The final quote closes args=\"...\" in the log line; the JSON's own closing quote and brace
    // were cut off.
    EXPECT_TRUE(line.endsWith(QStringLiteral("aaaa\""))) << line.right(40).toStdString();
    // The prefix takes 30 characters, the cut text 1024, escaping its three quotes adds 3 and the
    // closing quote 1, which makes 1058.
    EXPECT_LT(line.size(), 1100);

    // A cut inside a two-byte character still gives a text.
    const QJsonObject cyrillic{{QStringLiteral("c"), QString(1000, QChar(0x0416))}};
    // A lone first byte left by a cut decodes to the replacement character, which takes three
    // bytes in UTF-8. So 1023 whole bytes plus 3 give the upper bound of 1026.
    EXPECT_LE(FlowArgsMask::logText(QStringLiteral("x"), cyrillic).toUtf8().size(), 1026);
}

TEST_F(FlowDispatcherTest, QuotesAreEscapedInTheStartLine)
{
    waitFor(dispatcher.dispatch(QStringLiteral("te\"st"), {{QStringLiteral("k"), QStringLiteral("a\"b")}}));
    // The arguments are escaped twice. The value a"b becomes a\"b in JSON, and the log line then
    // escapes both the backslash and the quote, giving a\\\"b.
    EXPECT_EQ(log.messages().value(0), QStringLiteral("[FLOW] name=\"te\\\"st\" args=\"{\\\"k\\\":\\\"a\\\\\\\"b\\\"}\""));
    EXPECT_TRUE(log.contains(QStringLiteral("unknown-flow-type name=\"te\\\"st\"")));
}

TEST_F(FlowDispatcherTest, SecretsAreMaskedInTheLog)
{
    struct Row
    {
        const char* flow;
        const char* key;
        bool secret;
    };
    // Whether a key is secret depends on the flow as well: "code" is hidden for auth_pin_code but
    // shown for create_receipt_item. Names such as apiToken and client_secret are hidden even in
    // an ordinary flow like create_order.
    const QList<Row> rows{
        {"auth_pin_code", "code", true},     {"auth_domain", "password", true},
        {"auth_qr", "user_id", false},       {"auth_qr", "host_ip", false},
        {"init_user_flow", "pin_code", true}, {"create_order", "password", true},
        {"create_order", "apiToken", true},  {"create_order", "client_secret", true},
        {"create_receipt_item", "code", false}, {"create_receipt_item", "menu_uuid", false},
        {"open_shift", "pin", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FlowArgsMask::isSecretKey(QString::fromLatin1(row.flow), QString::fromLatin1(row.key)), row.secret)
            << row.flow << " " << row.key;

    // Places one secret at the top level, one in a nested object and one in an object inside an
    // array, with a harmless host beside them, so masking has to descend through both kinds of
    // container.
    const QJsonObject args{{QStringLiteral("code"), QStringLiteral("4821")},
                           {QStringLiteral("mqtt"), QJsonObject{{QStringLiteral("password"), QStringLiteral("hunter2")},
                                                                {QStringLiteral("host"), QStringLiteral("127.0.0.1")}}},
                           {QStringLiteral("list"), QJsonArray{QJsonObject{{QStringLiteral("token"), QStringLiteral("t0k")}}}}};
    const FutureOutcome outcome = waitFor(dispatcher.dispatch(QStringLiteral("auth_test_sign_in"), args));
    ASSERT_EQ(outcome.values.size(), 2);
    EXPECT_TRUE(outcome.values[1].toString().contains(QStringLiteral("4821"))) << "the flow gets the secret";
    // The pattern picks the start line and not "[FLOW_RESULT]", so the checks below concern the
    // logged arguments.
    const QString line = log.matching(QStringLiteral("[FLOW] name=")).value(0);
    EXPECT_FALSE(line.contains(QStringLiteral("4821")));
    EXPECT_FALSE(line.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(line.contains(QStringLiteral("t0k")));
    EXPECT_TRUE(line.contains(QStringLiteral("127.0.0.1")));
    // One mark for each of code, password and token; a fourth would mean a harmless value was
    // hidden too.
    EXPECT_EQ(line.count(QStringLiteral("***")), 3);
}

TEST_F(FlowDispatcherTest, RemoteRunsOnlyAllowedFlows)
{
    // The list ends with test_echo, which is registered and runs locally. Its refusal shows that
    // being known to the factory is not enough: a name has to be on the allow list.
    const QStringList refused{QStringLiteral("auth_pin_code"), QStringLiteral("auth_domain"), QStringLiteral("auth_qr"),
                              QStringLiteral("logout_user"),   QStringLiteral("remove_db"),   QStringLiteral("init_user_flow"),
                              QStringLiteral("secret_menu"),   QStringLiteral("repeat_kkt_task"), QStringLiteral("test_echo")};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(RemoteFlowAllowList::isAllowed(name));
        auto promise = QSharedPointer<QPromise<FlowResult>>::create();
        // The caller starts the promise before handing it over. A new one is made for each name,
        // since a promise can be finished once.
        promise->start();
        log.clear();
        dispatcher.runRemoteDispatch(name, {{QStringLiteral("code"), QStringLiteral("1111")}}, promise);
        const FutureOutcome outcome = waitFor(promise->future());
        EXPECT_TRUE(outcome.hasError);
        EXPECT_EQ(outcome.errorMessage, QStringLiteral("Действие недоступно с другого устройства"));
        EXPECT_TRUE(outcome.errorDescription.contains(name));
        EXPECT_TRUE(log.contains(QStringLiteral(" status=error reason=not-allowed")));
        // No start line means the refusal came before the flow was dispatched.
        EXPECT_FALSE(log.contains(QStringLiteral("[FLOW] name=")));
    }

    // These names are checked against the list alone and not dispatched, so the real flows behind
    // them do not run.
    for (const char* name : {"create_order", "receipt_item_status", "change_discount_receipt", "open_shift",
                             "attach_keg_flow", "booking_table_flow", "print_precheck", "save_warehouse_api_flow"})
        EXPECT_TRUE(RemoteFlowAllowList::isAllowed(QString::fromLatin1(name))) << name;
}

TEST_F(FlowDispatcherTest, PromiseGetsTheResultOrTheFailure)
{
    auto ok = QSharedPointer<QPromise<FlowResult>>::create();
    ok->start();
    // With the pool flag the values may arrive after dispatchInto() has returned; the shared
    // pointer lets the promise live until then.
    dispatcher.dispatchInto(QStringLiteral("test_values"), valuesArgs({false, 7}, true), ok);
    const FutureOutcome success = waitFor(ok->future());
    ASSERT_EQ(success.values.size(), 2);
    EXPECT_EQ(success.values[1].toInt(), 7);

    auto failed = QSharedPointer<QPromise<FlowResult>>::create();
    failed->start();
    // A truthy first value reaches the promise as an exception, so the waiting side handles it in
    // the same way as a flow that failed by itself.
    dispatcher.dispatchInto(QStringLiteral("test_values"), valuesArgs({QStringLiteral("Нет"), QStringLiteral("д")}), failed);
    const FutureOutcome failure = waitFor(failed->future());
    EXPECT_TRUE(failure.hasError);
    EXPECT_EQ(failure.errorMessage, QStringLiteral("Нет"));

    auto thrown = QSharedPointer<QPromise<FlowResult>>::create();
    thrown->start();
    dispatcher.dispatchInto(QStringLiteral("test_throwing"), {}, thrown);
    EXPECT_EQ(waitFor(thrown->future()).errorMessage, QStringLiteral("Сбой"));
}

TEST(FlowFactory, KeysMatchExactlyAndEachCallBuildsANewFlow)
{
    AppServices services;
    // Near misses of a registered key: other case, a space before, a space after, and the empty
    // key. Nothing is trimmed or folded before the lookup.
    for (const char* key : {"Test_values", " test_values", "test_values ", ""}) {
        LogCapture log;
        // Created inside the loop, so message 0 belongs to the key being tried.
        std::unique_ptr<IFlow> flow(FlowFactory::create(QString::fromLatin1(key), nullptr, services, {}));
        // An unknown key yields a real flow object instead of null, so callers can run the result
        // without a null check. The caller owns what create() returns, hence the unique_ptr.
        EXPECT_NE(dynamic_cast<UnknownFlow*>(flow.get()), nullptr) << '"' << key << '"';
        EXPECT_EQ(log.messages().value(0),
                  QStringLiteral("[FLOW][FACTORY] status=error reason=unknown-flow-type name=\"%1\"")
                      .arg(QString::fromLatin1(key)));
    }
    std::unique_ptr<IFlow> first(FlowFactory::create(QStringLiteral("test_values"), nullptr, services, {}));
    std::unique_ptr<IFlow> second(FlowFactory::create(QStringLiteral("test_values"), nullptr, services, {}));
    EXPECT_NE(dynamic_cast<ValuesFlow*>(first.get()), nullptr);
    // Both flows are alive at this point, so different addresses prove separate objects and not
    // reused memory.
    EXPECT_NE(first.get(), second.get());
}
