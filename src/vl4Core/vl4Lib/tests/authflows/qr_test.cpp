// QR sign-in to a master terminal, and demo mode.
#include "authtestsupport.h"
#include "logcapture.h"

#include "api/vlapiservice.h"
#include "flows/demodata.h"
#include "services/syncdb/waiterconfig.h"

#include <QJsonArray>
#include <QSettings>

using namespace authtest;

namespace {

const QStringList NoServer{QStringLiteral("Не удалось подключиться к серверу."),
                           QStringLiteral("Проверте настройки сети!")};

class QrSignIn : public ::testing::Test
{
protected:
    void SetUp() override { w.services.apiService = &apiService; }

    QStringList scan(const QJsonObject& qr) { return runFlow(QStringLiteral("auth_qr"), &w.env, w.services, qr); }
    QString storedWaiter()
    {
        return w.scalar(QStringLiteral("SELECT value FROM config WHERE key = 'waiter-config'")).toString();
    }
    qint64 count(const QString& table)
    {
        return w.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).toLongLong();
    }

    World w;
    VLApiService apiService{&w.env, nullptr};
};

} // namespace

TEST_F(QrSignIn, MasterAddressIsStoredOnFirstUseOnly)
{
    SignalCounter logged(&apiService, &IPointService::logged);

    EXPECT_EQ(scan({{"host_ip", "127.0.0.1"}, {"port", 3100}}), SignedIn);
    EXPECT_EQ(storedWaiter(), R"({"host_ip":"127.0.0.1","port":3100})"); // no user_id when 0
    EXPECT_EQ(w.env.waiterConfig.value().host_ip, "127.0.0.1");
    EXPECT_EQ(w.env.waiterConfig.value().port, 3100);
    EXPECT_TRUE(w.env.uuid.isLocked());
    EXPECT_EQ(logged.count(), 1);

    EXPECT_EQ(scan({{"host_ip", "localhost"}, {"user_id", 4}}), SignedIn);
    EXPECT_EQ(storedWaiter(), R"({"host_ip":"localhost","port":3000,"user_id":4})");

    // A waiter link with a user is configured: the environment follows the new
    // code, the store keeps the first.
    EXPECT_EQ(scan({{"host_ip", "127.0.0.1"}, {"port", 3200}, {"user_id", 9}}), SignedIn);
    EXPECT_EQ(w.env.waiterConfig.value().user_id, 9);
    EXPECT_EQ(storedWaiter(), R"({"host_ip":"localhost","port":3000,"user_id":4})");
}

TEST_F(QrSignIn, UnusableAddressesChangeNothing)
{
    const struct {
        const char* why;
        QJsonObject qr;
    } cases[] = {
        {"address outside every local subnet", {{"host_ip", "203.0.113.7"}}},
        {"demo word in other letter case", {{"host_ip", "DemoData"}}},
        {"no address at all", {}},
        {"only foreign ip_hosts", {{"ip_hosts", QJsonArray{"203.0.113.7", "198.51.100.1"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LogCapture log;
        EXPECT_EQ(scan(c.qr), NoServer);
        EXPECT_TRUE(log.contains(QStringLiteral("[FLOW][AUTHQR] status=error reason=no-available-servers")));
    }
    EXPECT_EQ(count(QStringLiteral("config")), 0);
    EXPECT_FALSE(w.env.uuid.isLocked());
    EXPECT_TRUE(w.env.waiterConfig.value().host_ip.isEmpty());
}

TEST_F(QrSignIn, DemoModeWritesTheDemoVenueOnce)
{
    QList<TableSet> tables;
    const auto connection = QObject::connect(&w.env, &AppEnv::tablesChanged,
                                             [&tables](const TableSet& changed) { tables << changed; });
    SignalCounter logged(&apiService, &IPointService::logged);

    EXPECT_EQ(scan({{"host_ip", "  demodata "}}), SignedIn);
    EXPECT_EQ(scan({{"host_ip", "demodata"}}), SignedIn); // again: the same rows replaced

    EXPECT_EQ(count("user_general"), 1);
    EXPECT_EQ(count("hall"), 1);
    EXPECT_EQ(count("table"), 2);
    EXPECT_EQ(count("menu_category"), 1);
    EXPECT_EQ(count("menu"), 3);
    EXPECT_EQ(count("payment_type"), 2);
    EXPECT_EQ(count("shift"), 1);
    EXPECT_EQ(count("config"), 0); // demo mode stores no waiter section
    EXPECT_EQ(w.scalar("SELECT pin FROM user_general WHERE id = 1").toString(), DemoData::pin());
    EXPECT_EQ(DemoData::PinSettingKey, "demo/pin");
    EXPECT_EQ(w.env.waiterConfig.value().host_ip, "demodata");
    EXPECT_EQ(w.env.waiterConfig.value().user_id, 1);
    EXPECT_TRUE(w.env.uuid.isLocked());
    EXPECT_EQ(logged.count(), 2);

    ASSERT_TRUE(waitUntil([&] { return tables.size() >= 2; }));
    QObject::disconnect(connection);
    EXPECT_EQ(tables.first(),
              (TableSet{QStringLiteral("shift"), QStringLiteral("order"), QStringLiteral("hall"),
                        QStringLiteral("table")}));

    // The demo user signs in by PIN at once, into the open demo shift.
    EXPECT_EQ(runFlow(QStringLiteral("auth_pin_code"), &w.env, w.services, {{"code", DemoData::pin()}}), SignedIn);
    EXPECT_EQ(w.env.currentUser.value().id, 1);
    EXPECT_EQ(w.env.generalShift.value().uuid, "demo-shift-uuid-1");
    EXPECT_TRUE(w.env.generalShift.value().isOpen());
}

TEST_F(QrSignIn, DemoModeIsRefusedOnAVenueStore)
{
    w.addUser(1, QStringLiteral("1111")); // a real user with the demo user's id
    w.exec(QStringLiteral("INSERT INTO menu (id, uuid, name, price, is_bulk, is_active, is_free_price, sort_position, "
                          "created_at, updated_at) VALUES (1, 'real-menu', 'Borscht', 100, 0, 1, 0, 1, 1, 1)"));
    SignalCounter logged(&apiService, &IPointService::logged);
    LogCapture log;

    const QStringList result = scan({{"host_ip", "demodata"}});
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.first(), "Демо-режим недоступен");
    EXPECT_TRUE(log.contains(QStringLiteral("[FLOW][AUTHQR] status=error reason=demo-on-venue-store")));
    EXPECT_EQ(w.scalar("SELECT pin FROM user_general WHERE id = 1").toString(), "1111");
    EXPECT_EQ(w.scalar("SELECT name FROM menu WHERE id = 1").toString(), "Borscht");
    EXPECT_EQ(count("hall"), 0);
    EXPECT_EQ(count("shift"), 0);
    EXPECT_FALSE(w.env.uuid.isLocked());
    EXPECT_TRUE(w.env.waiterConfig.value().host_ip.isEmpty());
    EXPECT_EQ(logged.count(), 0);
}

TEST_F(QrSignIn, StoreFailureIsReported)
{
    w.exec(QStringLiteral("DROP TABLE hall"));
    LogCapture log;
    const QStringList result = scan({{"host_ip", "demodata"}});
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.first(), "Не удалось подключиться к серверу.");
    EXPECT_TRUE(log.contains(QStringLiteral("[FLOW][AUTHQR] status=error msg=")));
    EXPECT_EQ(count("user_general"), 0); // one transaction: nothing of the demo stays
    EXPECT_FALSE(w.env.uuid.isLocked());
}

// The demo user's PIN is a setting: a configured value replaces the built-in
// one, and an unset or empty setting gives the default.
TEST_F(QrSignIn, DemoPinIsTheSettingOrItsDefault)
{
    struct Restore
    {
        QVariant before = QSettings().value(DemoData::PinSettingKey);
        ~Restore()
        {
            QSettings settings;
            if (before.isValid())
                settings.setValue(DemoData::PinSettingKey, before);
            else
                settings.remove(DemoData::PinSettingKey);
        }
    } restore;

    const struct {
        const char* why;
        QVariant setting;
        QString expected;
    } cases[] = {
        {"unset", QVariant(), DemoData::DefaultPin},
        {"empty", QStringLiteral(""), DemoData::DefaultPin},
        {"configured", QStringLiteral("5071"), QStringLiteral("5071")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            QSettings settings;
            if (c.setting.isValid())
                settings.setValue(DemoData::PinSettingKey, c.setting);
            else
                settings.remove(DemoData::PinSettingKey);
        }
        EXPECT_EQ(DemoData::pin(), c.expected);
        EXPECT_EQ(scan({{"host_ip", "demodata"}}), SignedIn);
        EXPECT_EQ(w.scalar("SELECT pin FROM user_general WHERE id = 1").toString(), c.expected);
    }

    // With the setting configured, the built-in PIN no longer signs anyone in.
    w.reloadUsers();
    EXPECT_EQ(runFlow(QStringLiteral("auth_pin_code"), &w.env, w.services, {{"code", DemoData::DefaultPin}}),
              QStringList{QStringLiteral("Неверный код")});
    EXPECT_EQ(w.env.currentUser.value().id, 0);
    EXPECT_EQ(runFlow(QStringLiteral("auth_pin_code"), &w.env, w.services, {{"code", "5071"}}), SignedIn);
    EXPECT_EQ(w.env.currentUser.value().id, 1);
}
