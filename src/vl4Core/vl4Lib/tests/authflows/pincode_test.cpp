// PIN sign-in and the init user flow: who may sign in, and how the shifts of
// the environment follow the user.
#include "authtestsupport.h"
#include "logcapture.h"

#include "services/syncdb/waiterconfig.h"

#include <QJsonDocument>
#include <QThread>

using namespace authtest;

namespace {

const QStringList WrongCode{QStringLiteral("Неверный код")};

class PinSignIn : public ::testing::Test
{
protected:
    QStringList signIn(const QString& code)
    {
        return runFlow(QStringLiteral("auth_pin_code"), &w.env, w.services, {{QStringLiteral("code"), code}});
    }

    World w;
};

} // namespace

TEST_F(PinSignIn, ValidCodeSetsUserGeneralAndPersonalShift)
{
    w.addUser(7, QStringLiteral("4821"));
    w.addShift(QStringLiteral("g-old"), QStringLiteral("general"), 100, 200);
    w.addShift(QStringLiteral("g-new"), QStringLiteral("general"), 300);
    w.addShift(QStringLiteral("p-old"), QStringLiteral("personal"), 310, 320, 7, QStringLiteral("g-new"));
    w.addShift(QStringLiteral("p-new"), QStringLiteral("personal"), 330, 0, 7, QStringLiteral("g-new"));
    w.addShift(QStringLiteral("p-other"), QStringLiteral("personal"), 340, 0, 8, QStringLiteral("g-new"));
    w.reloadUsers();
    LogCapture log;
    bool onGuiThread = true;
    const auto connection = QObject::connect(
        &w.env.currentUser, &PrivateEnvVariable::changed, &w.env.currentUser,
        [&onGuiThread] { onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread(); },
        Qt::DirectConnection);

    EXPECT_EQ(signIn(QStringLiteral("4821")), SignedIn);
    QObject::disconnect(connection);
    EXPECT_FALSE(onGuiThread); // the lock page's thread never waits for the shift reads
    EXPECT_EQ(w.env.currentUser.value().id, 7);
    EXPECT_EQ(w.env.generalShift.value().uuid, "g-new");
    EXPECT_EQ(w.env.personalShift.value().uuid, "p-new");
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(QStringLiteral("4821"))) << line.toStdString();

    // The same user again: no change signal for the user.
    SignalCounter userChanged(&w.env.currentUser, &PrivateEnvVariable::changed);
    EXPECT_EQ(signIn(QStringLiteral("4821")), SignedIn);
    EXPECT_EQ(userChanged.count(), 0);
}

TEST_F(PinSignIn, RefusedCodesChangeNothing)
{
    w.addUser(1, QStringLiteral("1111"));
    w.addUser(2, QStringLiteral("2222"), /*active=*/false);
    w.addUser(3, QStringLiteral("3333"), true, /*deletedAt=*/500);
    w.addUser(4, QStringLiteral(""));  // an empty PIN is no PIN
    w.addUser(5, QString());           // NULL PIN
    w.addShift(QStringLiteral("g"), QStringLiteral("general"), 100);
    w.reloadUsers();

    const struct {
        const char* why;
        QString code;
    } cases[] = {
        {"unknown code", QStringLiteral("9999")},
        {"prefix of a code", QStringLiteral("111")},
        {"inactive user", QStringLiteral("2222")},
        {"deleted user", QStringLiteral("3333")},
        {"empty code", QStringLiteral("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(signIn(c.code), WrongCode);
        EXPECT_EQ(w.env.currentUser.value().id, 0);
        EXPECT_TRUE(w.env.generalShift.value().uuid.isEmpty());
    }
    // A missing argument is an empty code.
    EXPECT_EQ(runFlow(QStringLiteral("auth_pin_code"), &w.env, w.services), WrongCode);
}

TEST_F(PinSignIn, HeldGeneralShiftStaysAndPersonalShiftOfAnotherUserIsCleared)
{
    w.addUser(7, QStringLiteral("4821"));
    w.addShift(QStringLiteral("g-closed"), QStringLiteral("general"), 100, 150);
    w.addShift(QStringLiteral("g-newer"), QStringLiteral("general"), 300);
    w.addShift(QStringLiteral("p-under-closed"), QStringLiteral("personal"), 110, 0, 7,
               QStringLiteral("g-closed"));
    w.addShift(QStringLiteral("p-under-newer"), QStringLiteral("personal"), 310, 0, 7, QStringLiteral("g-newer"));
    w.reloadUsers();

    Shift held;
    held.uuid = QStringLiteral("g-closed");
    held.type = QStringLiteral("general");
    held.created_at = 100;
    held.closed_at = 150;
    w.env.generalShift.setValue(held);
    Shift previous;
    previous.uuid = QStringLiteral("p-of-someone-else");
    w.env.personalShift.setValue(previous);

    EXPECT_EQ(signIn(QStringLiteral("4821")), SignedIn);
    EXPECT_EQ(w.env.generalShift.value().uuid, "g-closed");
    EXPECT_EQ(w.env.personalShift.value().uuid, "p-under-closed");

    // No general shift in the store: the personal shift becomes empty.
    World empty;
    empty.addUser(7, QStringLiteral("4821"));
    empty.reloadUsers();
    empty.env.personalShift.setValue(previous);
    EXPECT_EQ(runFlow(QStringLiteral("auth_pin_code"), &empty.env, empty.services,
                      {{QStringLiteral("code"), QStringLiteral("4821")}}),
              SignedIn);
    EXPECT_TRUE(empty.env.generalShift.value().uuid.isEmpty());
    EXPECT_TRUE(empty.env.personalShift.value().uuid.isEmpty());
}

TEST_F(PinSignIn, StoreFailureIsAnsweredNotThrown)
{
    w.addUser(7, QStringLiteral("4821"));
    w.reloadUsers();
    w.exec(QStringLiteral("DROP TABLE shift"));
    LogCapture log;

    const QStringList result = signIn(QStringLiteral("4821"));
    ASSERT_EQ(result.size(), 2);
    EXPECT_FALSE(result.first().isEmpty());
    // Its own text: the code was right, the store failed.
    EXPECT_NE(result.first(), WrongCode.first());
    EXPECT_TRUE(log.contains(QStringLiteral("[FLOW][AUTHPINCODE] status=error msg=")));
    for (const QString& line : log.messages())
        EXPECT_FALSE(line.contains(QStringLiteral("4821")));
}

TEST_F(PinSignIn, InitUserWithCodeStoresTheUserInTheWaiterSection)
{
    // Written after the model's last load: the flow reloads it first.
    w.addUser(7, QStringLiteral("4821"));
    w.addShift(QStringLiteral("g"), QStringLiteral("general"), 100);
    w.addShift(QStringLiteral("p"), QStringLiteral("personal"), 110, 0, 7, QStringLiteral("g"));
    w.exec(QStringLiteral("INSERT INTO config (key, value) VALUES ('waiter-config', ?)"),
           {QStringLiteral(R"({"host_ip":"127.0.0.1","port":3100,"user_id":2})")});

    EXPECT_EQ(runFlow(QStringLiteral("init_user_flow"), &w.env, w.services, {{"code", "4821"}}), SignedIn);
    EXPECT_EQ(w.env.currentUser.value().id, 7);
    EXPECT_EQ(w.env.generalShift.value().uuid, "g");
    EXPECT_EQ(w.env.personalShift.value().uuid, "p");
    const QJsonObject stored = QJsonDocument::fromJson(
        w.scalar(QStringLiteral("SELECT value FROM config WHERE key = 'waiter-config'")).toString().toUtf8()).object();
    EXPECT_EQ(stored.value("user_id").toInt(), 7);
    EXPECT_EQ(stored.value("port").toInt(), 3100);
    EXPECT_EQ(stored.value("host_ip").toString(), "127.0.0.1");
    EXPECT_EQ(w.env.waiterConfig.value().user_id, 0); // the environment's section is not changed

    // A wrong code fails with its own text and changes nothing.
    EXPECT_EQ(runFlow(QStringLiteral("init_user_flow"), &w.env, w.services, {{"code", "0000"}}),
              QStringList{QStringLiteral("Неверный код")});
    EXPECT_EQ(w.env.currentUser.value().id, 7);
}

TEST_F(PinSignIn, InitUserWithoutCodeTakesTheWaiterUserAndNeverAnInactiveOne)
{
    w.addUser(7, QStringLiteral("4821"));
    w.addUser(8, QStringLiteral("5555"), /*active=*/false);
    WaiterConfig waiter;
    waiter.user_id = 7;
    w.env.waiterConfig.setValue(waiter);

    EXPECT_EQ(runFlow(QStringLiteral("init_user_flow"), &w.env, w.services), SignedIn);
    EXPECT_EQ(w.env.currentUser.value().id, 7);

    waiter.user_id = 8;
    w.env.waiterConfig.setValue(waiter);
    EXPECT_EQ(runFlow(QStringLiteral("init_user_flow"), &w.env, w.services), SignedIn);
    EXPECT_EQ(w.env.currentUser.value().id, 0);
    EXPECT_EQ(w.scalar(QStringLiteral("SELECT COUNT(*) FROM config")).toInt(), 0); // nothing stored
}
