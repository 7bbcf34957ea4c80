// User access rights: the access text decides, "i" asks another user's PIN,
// and every check is answered once; flows run for another device act for the
// user that device signed in, within that user's rights.
#include "backgroundtest.h"

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "appcore/flowdispatcher.h"
#include "appcore/remoteflowuser.h"
#include "entities/shift.h"
#include "exceptions/textexception.h"
#include "flows/flowregistrations.h"
#include "logcapture.h"
#include "repos/entityrepo.h"
#include "repos/logicservice.h"
#include "services/businessaccessservice.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/useraccess/useraccessservice.h"
#include "tempstore.h"

#include <QJSEngine>
#include <QPromise>
#include <QSignalSpy>

#include <memory>
#include <optional>

using namespace bgtest;

namespace {

// An access text of 23 positions, all refused but the given ones.
QString accessText(std::initializer_list<std::pair<int, char>> rights, int length = 23)
{
    // Positions count from 0 and must lie below `length`. For example {{0, 'a'}} with length 5
    // gives "annnn".
    QString text(length, QLatin1Char('n'));
    for (const auto& [position, right] : rights)
        text[position] = QLatin1Char(right);
    return text;
}

// Covers both forms of a check: the callback form, whose answers gather in the script array
// `answers`, and the future form, which outcome() turns into text. The store, env and access
// service are new for each test.
class UserAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CumulativeMigration().up(store.db()));
        engine.globalObject().setProperty(QStringLiteral("answers"), engine.newArray());
        // The function looks up the global `answers` when it is called, so a test can replace the
        // array to start a new count.
        callback = engine.evaluate(QStringLiteral("(function (v) { answers.push(v); })"));
        ASSERT_TRUE(callback.isCallable());
    }

    // Writes the user to the store only; the user model sees it after reloadUsers().
    void addUser(int id, const QString& pin, const QString& access)
    {
        store.exec(QStringLiteral("INSERT INTO user_general (id, firstname, lastname, pin, access, is_active, "
                                  "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, 1, 1)"),
                   {id, QStringLiteral("First%1").arg(id), QStringLiteral("Last%1").arg(id), pin, access});
    }
    void reloadUsers() { ASSERT_TRUE(waitFinished(env.userModel.update())); }

    // Signs in user 1 with the given rights. The growing stamp makes each sign-in a different
    // record although the id stays the same.
    void signIn(const QString& access)
    {
        User user;
        user.id = 1;
        user.updated_at = ++stamp;
        user.access = access;
        env.currentUser.setValue(user);
    }

    // The answers the callback got, as texts ("false", "true", or the text).
    QStringList answers() const
    {
        QStringList out;
        const QJSValue list = engine.globalObject().property(QStringLiteral("answers"));
        const int length = list.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < length; ++i)
            out << list.property(quint32(i)).toString();
        return out;
    }

    // What became of a check's future: "ok", "canceled", "failed:<message>", or "pending".
    static QString outcome(QFuture<void> future)
    {
        // This has to be asked first, because waitForFinished() would block on a check that still
        // waits for a PIN.
        if (!future.isFinished())
            return QStringLiteral("pending");
        // A future that holds an exception also reports itself as canceled. Waiting on it throws
        // the exception again, which tells a failure with a message from a plain cancellation.
        if (future.isCanceled()) {
            try {
                future.waitForFinished();
            } catch (const TextException& e) {
                return QStringLiteral("failed:") + e.message();
            }
            return QStringLiteral("canceled");
        }
        try {
            future.waitForFinished();
        } catch (const TextException& e) {
            return QStringLiteral("failed:") + e.message();
        }
        return QStringLiteral("ok");
    }

    TempStore store;
    AppEnv env;
    UserAccessService access{&env};
    QJSEngine engine;
    QJSValue callback;
    qint64 stamp = 0;
};

} // namespace

TEST_F(UserAccessTest, TheAccessTextDecidesEachCheck)
{
    // One check and what both of its forms must give. The callback gets false when the right is
    // granted; a refusal gives a text, and an unknown operation gives true.
    struct Case
    {
        const char* name;
        QString access;
        const char* action;
        const char* answer;  // what the callback gets
        const char* future;  // what becomes of the future form
        bool asksForPin;
        const char* critical; // a critical line that must be logged, or nullptr
    };
    const QString refused = UserAccessService::refusedText();
    // The position in the access text belongs to the operation: 8 for create_order, 10 for
    // remove_order, 21 for crud_inventory. A text of 5 characters has no position 8, so
    // create_order is refused there, not reported as unknown.
    const QList<Case> cases{
        {"granted", accessText({{10, 'a'}}), "remove_order", "false", "ok", false, nullptr},
        {"refused", accessText({{10, 'x'}}), "remove_order", "Доступ запрещен", "failed:Доступ запрещен", false, nullptr},
        {"text too short for the position", accessText({{0, 'a'}}, 5), "create_order", "Доступ запрещен",
         "failed:Доступ запрещен", false, nullptr},
        {"last position", accessText({{21, 'a'}}), "crud_inventory", "false", "ok", false, nullptr},
        {"view names are not operations", accessText({{14, 'a'}}), "view_transaction", "true", "failed:", false,
         "[USERACCESS] op=check status=unknown action=\"view_transaction\""},
        {"unknown operation", accessText({}), "fly_to_the_moon", "true", "failed:", false,
         "[USERACCESS] op=check status=unknown action=\"fly_to_the_moon\""},
        {"no access text", QString(), "open_shift", "Доступ не определен", "failed:", false,
         "[USERACCESS] op=check status=unknown access=\"open_shift\""},
        {"confirmation by PIN", accessText({{8, 'i'}}), "create_order", nullptr, "pending", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.access);
        engine.globalObject().setProperty(QStringLiteral("answers"), engine.newArray());
        QSignalSpy asked(&access, &UserAccessService::requestAccess);
        LogCapture log;
        access.can(QString::fromUtf8(c.action), callback);
        // The callback's answers are read before the future form is asked, because that second
        // check replaces a waiting first one and so answers its callback.
        if (c.answer)
            EXPECT_EQ(answers(), QStringList{QString::fromUtf8(c.answer)});
        else
            EXPECT_TRUE(answers().isEmpty());
        QFuture<void> future = access.can(QString::fromUtf8(c.action));
        EXPECT_EQ(outcome(future), QString::fromUtf8(c.future));
        // Both forms have run by now, so a check that needs a PIN has asked twice, and an unknown
        // one has logged its critical line twice.
        EXPECT_EQ(asked.count(), c.asksForPin ? 2 : 0);
        if (c.critical) {
            ASSERT_EQ(log.matching(QString::fromUtf8(c.critical)).size(), 2);
            EXPECT_EQ(log.lines().first().level, 3);
            EXPECT_EQ(log.lines().first().file, QStringLiteral("useraccessservice"));
            EXPECT_EQ(log.lines().first().function, QStringLiteral("can"));
        }
        // Ends a check that still waits for a PIN, so that the next case starts with none.
        access.reject();
    }
}

TEST_F(UserAccessTest, AnotherUsersPinConfirmsOnlyWithThatUsersOwnRight)
{
    // Three possible helpers for create_order, position 8: 31 holds the right, 32 would need a
    // confirmation for it, and 33 is refused.
    addUser(31, QStringLiteral("1111"), accessText({{8, 'a'}}));
    addUser(32, QStringLiteral("2222"), accessText({{8, 'i'}}));
    addUser(33, QStringLiteral("3333"), accessText({{8, 'n'}}));
    reloadUsers();
    signIn(accessText({{8, 'i'}}));

    LogCapture log;
    // Without a waiting check even a good PIN is turned down, and nothing is logged about it.
    EXPECT_FALSE(access.pinCodeAccess(QStringLiteral("1111"))) << "no check is waiting";
    EXPECT_TRUE(log.lines().isEmpty());

    QSignalSpy asked(&access, &UserAccessService::requestAccess);
    // Two checks in a row: the second takes the place of the first, so the callback is answered
    // with a refusal and the PINs below decide the future.
    access.can(QStringLiteral("create_order"), callback);
    QFuture<void> future = access.can(QStringLiteral("create_order"));
    EXPECT_EQ(asked.count(), 2);
    EXPECT_EQ(answers(), QStringList{"Доступ запрещен"}) << "the replaced check is answered";

    // 2222 belongs to a user who needs confirmation too, 3333 to one without the right, and 9999
    // to nobody. A wrong PIN is logged as denied and leaves the check open for another try.
    for (const char* pin : {"2222", "3333", "9999"}) {
        SCOPED_TRACE(pin);
        log.clear();
        EXPECT_FALSE(access.pinCodeAccess(QString::fromLatin1(pin)));
        EXPECT_EQ(log.matching(QStringLiteral("[USERACCESS] op=impersonate result=deny action=\"create_order\"")).size(),
                  1);
        EXPECT_EQ(outcome(future), QStringLiteral("pending")) << "the check keeps waiting";
    }
    log.clear();
    EXPECT_TRUE(access.pinCodeAccess(QStringLiteral("1111")));
    EXPECT_TRUE(log.contains(QStringLiteral("[USERACCESS] op=impersonate user=\"First31\" \"Last31\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("[USERACCESS] op=impersonate result=grant action=\"create_order\"")));
    EXPECT_EQ(outcome(future), QStringLiteral("ok"));
    // This differs from the call at the start of the test, where the same PIN got false because no
    // check had been made yet.
    EXPECT_TRUE(access.pinCodeAccess(QStringLiteral("1111"))) << "a decided check grants again without effect";
}

TEST_F(UserAccessTest, RejectAndReplacementAnswerTheWaitingCheck)
{
    signIn(accessText({{9, 'i'}}));
    access.can(QStringLiteral("edit_order"), callback);
    // The first reject() answers the callback, and the second finds nothing waiting and must not
    // call it again.
    access.reject();
    EXPECT_EQ(answers(), QStringList{"Доступ запрещен"}) << "a refusal always calls back";
    access.reject();
    EXPECT_EQ(answers().size(), 1) << "once";

    // A replaced or rejected check in the future form ends as canceled, without the refusal text
    // that the callback form gets.
    QFuture<void> first = access.can(QStringLiteral("edit_order"));
    QFuture<void> second = access.can(QStringLiteral("edit_order"));
    EXPECT_EQ(outcome(first), QStringLiteral("canceled"));
    EXPECT_EQ(outcome(second), QStringLiteral("pending"));
    access.reject();
    EXPECT_EQ(outcome(second), QStringLiteral("canceled"));
}

// Flows asked for by another device, through the dispatcher that runs them.
class RemoteRightsTest : public UserAccessTest
{
protected:
    // Adds to the base fixture what a flow needs to run: services, users with different rights, a
    // user signed in here, and an open shift.
    void SetUp() override
    {
        UserAccessTest::SetUp();
        FlowRegistrations::linkAll();
        // The services are members of the fixture and are lent by pointer; they must be set before
        // remote() runs the first flow.
        services.logicService = &logic;
        services.userAccessService = &access;
        services.businessAccessService = &business;
        // User 7, signed in on this terminal, holds more rights than the device users below. A
        // flow that wrongly used the local user's rights would therefore pass where a refusal is
        // expected.
        addUser(7, QStringLiteral("7777"), accessText({{8, 'a'}, {9, 'a'}, {10, 'a'}, {19, 'a'}}));
        addUser(21, QStringLiteral("2121"), accessText({{8, 'a'}}));
        addUser(22, QStringLiteral("2222"), accessText({{8, 'n'}, {19, 'a'}}));
        addUser(23, QStringLiteral("2323"), accessText({{8, 'i'}}));
        reloadUsers();
        User here = env.userModel.getById(7);
        env.currentUser.setValue(here);

        Shift shift;
        shift.uuid = QStringLiteral("shift-1");
        shift.type = Shift::GENERAL_TYPE;
        shift.number = 1;
        shift.created_at = QDateTime::currentSecsSinceEpoch() - 60;
        shift.updated_at = shift.created_at;
        // The same shift goes into the store and into env.generalShift, so both sources agree on
        // it.
        EntityRepo::insertRowsOn(store.db(), EntityRepo::rowsOf(QList<Shift>{shift}));
        env.generalShift.setValue(shift);
    }

    // Runs the flow as asked for by a device and returns "ok" or the refusal's "message|description".
    QString remote(const QString& flow, QJsonObject args, std::optional<int> deviceUser)
    {
        // Without a device user the key is left out altogether, which is the "no user named" case.
        // `args` is a copy, so the case's own object stays as it was.
        if (deviceUser)
            args.insert(RemoteFlowUser::Key, *deviceUser);
        // The promise is shared and already started when the dispatcher gets it, so its future
        // stays valid for as long as the flow takes to answer.
        auto promise = QSharedPointer<QPromise<FlowResult>>::create();
        promise->start();
        dispatcher.runRemoteDispatch(flow, args, promise);
        QFuture<FlowResult> future = promise->future();
        if (!waitFinished(future))
            return QStringLiteral("no answer");
        QCoreApplication::processEvents();
        try {
            future.waitForFinished();
            // A future that finished without a result and without an exception counts as canceled.
            return future.resultCount() ? QStringLiteral("ok") : QStringLiteral("canceled");
        } catch (const TextException& e) {
            // The message and the description are joined by a bar, so one string comparison checks
            // both.
            return e.message() + QLatin1Char('|') + e.description();
        } catch (const AppException& e) {
            return e.message();
        }
    }

    LogicService logic{&env};
    BusinessAccessService business{&env, &logic};
    AppServices services;
    FlowDispatcher dispatcher{&env, &services};
};

TEST_F(RemoteRightsTest, TheFlowActsForTheDevicesUserWithinThatUsersRights)
{
    const auto refused = [](const char* flow) {
        return UserAccessService::refusedText() + QStringLiteral("|У пользователя нет права на действие «%1»").arg(flow);
    };
    const QString noUser = QStringLiteral("Пользователь устройства не найден|Войдите на устройстве заново");
    // User 22 holds position 19 but not the right that a writeoff needs, so saving one is refused.
    // For the table name sqlite_master no right is defined at all, which gives the "undefined"
    // text instead of a refusal.
    const struct
    {
        const char* name;
        const char* flow;
        QJsonObject args;
        std::optional<int> user;
        QString answer;
    } cases[] = {
        {"granted", "create_order", {}, 21, QStringLiteral("ok")},
        {"refused right", "create_order", {}, 22, refused("create_order")},
        {"confirmation cannot be asked for another device", "create_order", {}, 23,
         UserAccessService::refusedText()
             + QStringLiteral("|Действие «create_order» требует подтверждения другим пользователем")},
        {"no user named", "create_order", {}, std::nullopt, noUser},
        {"unknown user", "create_order", {}, 99, noUser},
        {"not a number", "create_order", {}, -3, noUser},
        {"warehouse kind of the user's right", "save_warehouse_api_flow",
         {{"tableName", "warehouse_writeoff"}, {"args", QJsonObject{{"id", 0}}}}, 22, refused("save_warehouse_api_flow")},
        {"warehouse kind nobody may change", "remove_warehouse_api_flow",
         {{"tableName", "sqlite_master"}, {"id", 1}}, 22,
         UserAccessService::undefinedText()
             + QStringLiteral("|Права пользователя на действие «remove_warehouse_api_flow» не заданы")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Orders stay in the store from case to case, so each case is judged by the difference:
        // one more order for "ok", none for a refusal.
        const qint64 ordersBefore = store.scalar(QStringLiteral("SELECT count(*) FROM `order`")).toLongLong();
        EXPECT_EQ(remote(QString::fromLatin1(c.flow), c.args, c.user), c.answer);
        const qint64 ordersAfter = store.scalar(QStringLiteral("SELECT count(*) FROM `order`")).toLongLong();
        EXPECT_EQ(ordersAfter - ordersBefore, c.answer == QLatin1String("ok") ? 1 : 0);
    }

    // One case alone creates an order, so the query needs no WHERE to find it.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT created_by FROM `order`")).toInt(), 21)
        << "the order is created by the device's user, not by the user signed in here";
    // The outbox row names the device's user too, so the cloud learns the same author as the
    // store.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT updated_by FROM sync WHERE name = 'order'")).toInt(), 21);
    EXPECT_EQ(env.currentUser.value().id, 7) << "the terminal's own sign-in is untouched";
}
