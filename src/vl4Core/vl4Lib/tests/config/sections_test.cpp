/*
 * Checks how each configuration section turns its stored JSON into members and how toJson() turns
 * the members back into a view. Most tests build a section from a JSON literal, then compare
 * either single members or the whole view, and exact comparison also catches a key too many. Some
 * defaults come from DeploymentDefaults, which reads the process environment and QSettings; tests
 * that depend on them first create a DeploymentEnvironment, and call invalidate() again after each
 * change they make to those sources. The later tests pin rules that are easy to break: wrong JSON
 * types, local time zones, stored keys that differ from view keys, and duplicate entries.
 */
#include "config/commonconfig.h"
#include "config/deliveryconfig.h"
#include "config/deploymentdefaults.h"
#include "config/pointconfig.h"
#include "config/pointterminalconfig.h"
#include "config/remotecontrolconfig.h"
#include "config/termianlconfig.h"
#include "services/logs/logconfig.h"
#include "services/printing/printconfig.h"
#include "services/printing/tipsconfig.h"
#include "services/syncdb/localsyncconfig.h"
#include "services/syncdb/mqttconfig.h"
#include "services/syncdb/syncconfig.h"
#include "scopedtimezone.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTime>

#include <functional>
#include <memory>

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object here
// without any error, so a typo in a literal looks like a section with nothing stored. Sections
// stored as arrays are parsed with array() in their own tests instead.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Compact JSON for failure messages; QJsonObject sorts its keys, so two printed views can be
// compared by eye.
QString show(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Deployment values that the tests rely on, restored afterwards.
class DeploymentEnvironment
{
public:
    // Both sources are cleared, since a value left in either one would replace the built-in
    // default the tests expect.
    DeploymentEnvironment()
    {
        for (const char* name : {"VL_SUPPORT_PHONE", "VL_REMOTE_SUPPORT_HOST", "VL_REMOTE_SUPPORT_TOKEN", "VL_MQTT_HOST",
                                 "VL_MQTT_PASSWORD"})
            qunsetenv(name);
        // Removing the group name removes every key below it, such as deployment/support_phone.
        QSettings().remove(QStringLiteral("deployment"));
        // Comes after the clearing, so that the next read goes back to the sources instead of
        // using values read earlier.
        DeploymentDefaults::invalidate();
    }
    // Clears the same names again, so a variable or setting written by one test does not reach the
    // next. It runs on a failed assertion as well, because it is a destructor.
    ~DeploymentEnvironment()
    {
        for (const char* name : {"VL_SUPPORT_PHONE", "VL_REMOTE_SUPPORT_HOST", "VL_REMOTE_SUPPORT_TOKEN", "VL_MQTT_HOST",
                                 "VL_MQTT_PASSWORD"})
            qunsetenv(name);
        QSettings().remove(QStringLiteral("deployment"));
        DeploymentDefaults::invalidate();
    }
};

} // namespace

// Every section: its key, and the view of a default-constructed section and of
// one read from an empty stored object.
TEST(ConfigSections, NamesAndDefaultViews)
{
    // Has to stand before the first read of DeploymentDefaults below, because the expected views
    // are built from those reads.
    DeploymentEnvironment deployment;
    struct Case {
        // A factory and not a section: the list copies its cases out of an initializer list, and a
        // unique_ptr cannot be copied. It also lets sections of different types share one loop
        // through IConfig.
        std::function<std::unique_ptr<IConfig>()> make;
        QString name;
        QJsonObject view;
    };
    // The phone and the host are asked for rather than written out, so a change of the built-in
    // values does not break this test.
    const QString phone = DeploymentDefaults::supportPhone();
    const QString remoteHost = DeploymentDefaults::remoteSupportHost();
    const QJsonObject pointDefaults = parse(R"({"id":-1,"name":"","address":"","timezone":"","is_module_tables":false,
        "is_send_to_work":false,"receiptImageBase64":"","check_markcode_mode":"basic","is_module_finance":false,
        "is_skip_markcode":false,"is_module_screens":false,"markcode_online_is_test":false,"markcode_online_timeout":1500,
        "payment_schema":"standard","is_print_order_number_on_fiscal":false,"is_module_waiter":false,
        "type_numbering_orders":"shift_without_deleted"})");
    // The rotationDays member is absent because the view does not show it; CopiesCarryEveryMember
    // checks it directly.
    const QJsonObject terminalDefaults = parse(R"({"user_id":-1,"point_id":-1,"point_uuid":"","name":"","is_master":true,
        "theme":"dark","lang":"","max_api_error":10,"check_online_timeout":60000,"is_group_receipt_item":true,
        "is_full_dump":false,"is_show_non_paid_orders":false,"departments":[],"is_packaged":false,"is_given":false,
        "is_winter_design":true,"is_show_progress":false})");
    QJsonObject commonDefaults = parse(R"({"client_id":-1,"domain_id":-1,"partner_email":"","partner_name":"",
        "partner_phone":"","receipt_image_base64":"","date_closing_financial_transactions":0,"logo":"",
        "available_phone_countries":[],"currency_code":"","currency_name":"","currency_symbol":"","currency_digits":0})");
    commonDefaults.insert(QStringLiteral("support_phone"), phone);
    // The token is expected to be empty only because the guard has removed VL_REMOTE_SUPPORT_TOKEN
    // and the deployment settings.
    const QJsonObject remoteDefaults{{QStringLiteral("enabled"), true},
                                     {QStringLiteral("host"), remoteHost},
                                     {QStringLiteral("token"), QString()},
                                     {QStringLiteral("udp_port"), 5000},
                                     {QStringLiteral("type_connection"), QStringLiteral("udp")}};
    // Most sections appear twice, default-constructed and read from an empty object, because the
    // two are separate constructors that can differ. LogConfig gives a push period of 30000 in the
    // first case and 0 in the second, and MqttConfig fills in host, login and password only in the
    // second.
    const QList<Case> defaults = {
        {[] { return std::make_unique<CommonConfig>(); }, "common", commonDefaults},
        {[] { return std::make_unique<CommonConfig>(QJsonObject()); }, "common", commonDefaults},
        {[] { return std::make_unique<PointConfig>(); }, "point", pointDefaults},
        {[] { return std::make_unique<PointConfig>(QJsonObject()); }, "point", pointDefaults},
        {[] { return std::make_unique<TermianlConfig>(); }, "terminal", terminalDefaults},
        {[] { return std::make_unique<TermianlConfig>(QJsonObject()); }, "terminal", terminalDefaults},
        {[] { return std::make_unique<RemoteControlConfig>(); }, "remote-control-config", remoteDefaults},
        {[] { return std::make_unique<RemoteControlConfig>(QJsonObject()); }, "remote-control-config", remoteDefaults},
        {[] { return std::make_unique<PointTerminalConfig>(); }, "point-terminal-config", {}},
        {[] { return std::make_unique<DeliveryConfig>(); }, "delivery-config", {}},
        {[] { return std::make_unique<SyncConfig>(); }, "sync-config",
         parse(R"({"enabled":true,"http_sync_ms":30000,"http_sync_timeout_ms":30000,"rows_to_sent":100})")},
        {[] { return std::make_unique<SyncConfig>(QJsonObject()); }, "sync-config",
         parse(R"({"enabled":true,"http_sync_ms":30000,"http_sync_timeout_ms":30000,"rows_to_sent":100})")},
        {[] { return std::make_unique<LogConfig>(); }, "log-config",
         parse(R"({"enabled":true,"push_lvl":2,"period_push_ms":30000,"url":""})")},
        {[] { return std::make_unique<LogConfig>(QJsonObject()); }, "log-config",
         parse(R"({"enabled":true,"push_lvl":2,"period_push_ms":0,"url":""})")},
        {[] { return std::make_unique<MqttConfig>(); }, "mqtt-config",
         parse(R"({"enabled":false,"host":"","port":1883,"login":"","password":"","offline_check_timeout":30000})")},
        {[] { return std::make_unique<MqttConfig>(QJsonObject()); }, "mqtt-config",
         QJsonObject{{"enabled", false}, {"host", DeploymentDefaults::mqttHost()}, {"port", 1883}, {"login", "admin"},
                     {"password", "Pwlqzex7"}, {"offline_check_timeout", 30000}}},
        {[] { return std::make_unique<LocalSyncConfig>(); }, "local-sync-config", parse(R"({"type":"websocket"})")},
        {[] { return std::make_unique<PrintConfig>(); }, "print-config",
         parse(R"({"is_print_point_name":false,"is_print_point_address":false,"is_print_wifi":false,"wifi_name":"",
            "wifi_password":""})")},
        {[] { return std::make_unique<TipsConfig>(); }, "tips-config",
         parse(R"({"is_active":false,"type":"","general_code":"","command_code":""})")},
        {[] { return std::make_unique<TipsConfig>(QJsonObject()); }, "tips-config",
         parse(R"({"is_active":false,"type":"","general_code":"","command_code":""})")},
    };
    for (const Case& c : defaults) {
        const std::unique_ptr<IConfig> section = c.make();
        EXPECT_EQ(section->name(), c.name);
        // QJsonObject equality ignores the order in which keys were written but not missing or
        // additional ones, so a new member in a view needs its key added to the expected object
        // above.
        EXPECT_EQ(section->toJson(), c.view) << c.name.toStdString() << ": " << show(section->toJson()).toStdString();
    }
}

// A section read from a stored form that sets every key shows every value in
// its view (the keys that differ between stored form and view included).
TEST(ConfigSections, StoredFormsAreReadIntoTheView)
{
    DeploymentEnvironment deployment;
    struct Case {
        // Called once for the comparison and again for the message if that fails. The lambdas
        // capture the local objects by reference, so they may only run inside this test.
        std::function<QJsonObject()> view;
        QJsonObject expected;
    };
    // Every value here differs from the default of its key. A key the reader skipped would
    // therefore show its default and fail, for example 1500 in place of 900 for the timeout.
    const QJsonObject point = parse(R"({"id":7,"name":"Cafe","address":"Main 1","timezone":"Europe/Moscow",
        "is_module_tables":true,"is_send_to_work":true,"receipt_image_base64":"aW1n","check_markcode_mode":"strict",
        "is_module_finance":true,"is_skip_markcode":true,"is_module_screens":true,"markcode_online_is_test":true,
        "markcode_online_timeout":900,"payment_schema":"prepay","is_print_order_number_on_fiscal":true,
        "is_module_waiter":true,"type_numbering_orders":"loop_100_with_deleted"})");
    // The view equals the stored form except for one key, which is receipt_image_base64 when
    // stored and receiptImageBase64 when viewed.
    QJsonObject pointView = point;
    pointView.remove(QStringLiteral("receipt_image_base64"));
    pointView.insert(QStringLiteral("receiptImageBase64"), QStringLiteral("aW1n"));

    const QJsonObject terminal = parse(R"({"user_id":3,"point_id":7,"point_uuid":"p-1","name":"Kitchen","is_master":false,
        "theme":"light","lang":"en","max_api_error":4,"check_online_timeout":1000,"is_group_receipt_item":false,
        "is_full_dump":true,"is_show_non_paid_orders":true,"departmentsId":[1,2],"is_packaged":true,"is_given":true,
        "is_winter_design":false,"is_show_progress":true})");
    // The department list is stored as departmentsId and viewed as departments, with the same
    // elements.
    QJsonObject terminalView = terminal;
    terminalView.remove(QStringLiteral("departmentsId"));
    terminalView.insert(QStringLiteral("departments"), QJsonArray{1, 2});

    const QJsonObject remote = parse(
        R"({"enabled":false,"host":"http://127.0.0.1:3001","token":"t0k","udp_port":5001,"type_connection":"websocket"})");
    const QJsonObject remoteView = parse(
        R"({"enabled":false,"host":"http://127.0.0.1:3001","token":"t0k","udp_port":5001,"type_connection":"websocket"})");

    // The date, the country list and the digit count are stored as text, and the list is a JSON
    // document inside a JSON string. The view shows them converted, so these three differ from the
    // stored form.
    const QJsonObject common = parse(R"({"client_id":11,"domain_id":12,"partner_email":"a@b.c","partner_name":"P",
        "partner_phone":"1","receipt_image_base64":"x","support_phone":"2","logo":"l",
        "date_closing_financial_transactions":"2024-03-01","available_phone_countries":"[{\"code\":\"RU\"}]",
        "currency_code":"RUB","currency_name":"Рубль","currency_symbol":"₽","currency_digits":"2"})");
    QJsonObject commonView = common;
    // Midnight of that day in the machine's own zone, as seconds since the epoch; a fixed number
    // would hold in one zone only.
    commonView.insert(QStringLiteral("date_closing_financial_transactions"),
                      QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch());
    commonView.insert(QStringLiteral("available_phone_countries"), QJsonArray{QJsonObject{{"code", "RU"}}});
    // A number and not the text "2": QJsonValue treats the two as different.
    commonView.insert(QStringLiteral("currency_digits"), 2);

    // Zero and negative numbers pass through as they are: the reader puts no lower limit on the
    // interval, the timeout or the row count.
    const QJsonObject sync = parse(R"({"enabled":false,"http_sync_ms":0,"http_sync_timeout_ms":-5,"rows_to_sent":7})");
    const QJsonObject log = parse(R"({"enabled":false,"push_lvl":0,"period_push_ms":500,"url":"u"})");
    const QJsonObject mqtt = parse(R"({"enabled":true,"host":"127.0.0.1","port":1884,"login":"l","password":"p",
        "offline_check_timeout":100})");
    const QJsonObject tips = parse(R"({"is_active":true,"type":"sber","general_code":"10","command_code":"20"})");

    const QList<Case> cases = {
        {[&] { return PointConfig(point).toJson(); }, pointView},
        {[&] { return TermianlConfig(terminal).toJson(); }, terminalView},
        {[&] { return RemoteControlConfig(remote).toJson(); }, remoteView},
        {[&] { return CommonConfig(common).toJson(); }, commonView},
        {[&] { return SyncConfig(sync).toJson(); }, sync},
        {[&] { return LogConfig(log).toJson(); }, log},
        {[&] { return MqttConfig(mqtt).toJson(); }, mqtt},
        {[&] { return TipsConfig(tips).toJson(); }, tips},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.view(), c.expected) << show(c.view()).toStdString();
}

// The shared reading rules, shown on integer, boolean and text members of
// several sections.
TEST(ConfigSections, ValuesOfTheWrongJsonTypeGiveTheDefault)
{
    struct Case {
        // Raw JSON text pasted behind the key, so "3" in the table is a number and "\"3\"" is a
        // string.
        const char* stored; // the value of the key under test
        int pointTimeout;   // PointConfig::markcode_online_timeout, default 1500
        int syncRows;       // SyncConfig::rows_to_sent, default 100
    };
    // A number counts only if it is whole and fits an int. 3.0 is read as 3, 3.5 gives the
    // default, and 2147483648 is one above the largest int, so it gives the default too, while
    // -2147483648 is the smallest int and is kept. That value is written as -2147483647 - 1
    // because the literal 2147483648 does not fit an int before the minus is applied.
    const QList<Case> integers = {
        {"3", 3, 3},
        {"3.0", 3, 3},
        {"3.5", 1500, 100},
        {"\"3\"", 1500, 100},
        {"true", 1500, 100},
        {"null", 1500, 100},
        {"3000000000", 1500, 100},
        {"-2147483648", -2147483647 - 1, -2147483647 - 1},
        {"2147483648", 1500, 100},
        {"1e300", 1500, 100},
        {"[3]", 1500, 100},
    };
    for (const Case& c : integers) {
        // Two sections with different defaults read the same value. For 3.5 the results are 1500
        // and 100, which shows that the fallback belongs to the key and is not one shared number.
        const QByteArray point = QByteArray(R"({"markcode_online_timeout":)") + c.stored + "}";
        const QByteArray sync = QByteArray(R"({"rows_to_sent":)") + c.stored + "}";
        EXPECT_EQ(PointConfig(QJsonDocument::fromJson(point).object()).markcode_online_timeout, c.pointTimeout) << c.stored;
        EXPECT_EQ(SyncConfig(QJsonDocument::fromJson(sync).object()).rows_to_sent, c.syncRows) << c.stored;
    }

    // Booleans: only JSON true/false count.
    EXPECT_TRUE(SyncConfig(parse(R"({"enabled":"false"})")).enabled);
    EXPECT_TRUE(SyncConfig(parse(R"({"enabled":0})")).enabled);
    EXPECT_FALSE(SyncConfig(parse(R"({"enabled":false})")).enabled);
    EXPECT_TRUE(TermianlConfig(parse(R"({"is_master":null})")).is_master);
    // The default here is false, so a stored 1 must not switch it on, just as a stored 0 does not
    // switch off SyncConfig::enabled, whose default is true.
    EXPECT_FALSE(TipsConfig(parse(R"({"is_active":1})")).is_active);

    // Texts: only JSON strings count; the default otherwise.
    EXPECT_EQ(PointConfig(parse(R"({"payment_schema":5})")).payment_schema, QStringLiteral("standard"));
    EXPECT_EQ(TermianlConfig(parse(R"({"theme":["light"]})")).theme, QStringLiteral("dark"));
    EXPECT_EQ(TipsConfig(parse(R"({"type":1})")).type, QString());
    EXPECT_EQ(PointConfig(parse(R"({"payment_schema":""})")).payment_schema, QString()) << "an empty text is a text";
}

// The closing date is kept as the first moment of that day in the system's
// zone, also on a day whose clocks skip midnight, where it was lost (0, no
// closing at all).
TEST(ConfigSections, TheClosingDateIsTheStartOfItsDayInEveryZone)
{
    struct Case {
        const char* zone;
        const char* date;
    };
    // The dates are mostly days on which the clocks change. In Santiago and Havana the change
    // removes midnight itself, so the day starts at 01:00; Lord Howe shifts by half an hour, and
    // Kathmandu has an offset that is not a whole number of hours.
    for (const Case& c : QList<Case>{{"Europe/Moscow", "2024-03-01"},
                                     {"Europe/Berlin", "2024-03-31"},
                                     {"Europe/Berlin", "2024-10-27"},
                                     {"America/New_York", "2024-03-10"},
                                     {"Asia/Kathmandu", "2024-01-01"},
                                     {"Australia/Lord_Howe", "2024-10-06"},
                                     {"America/Santiago", "2024-09-08"},
                                     {"America/Havana", "2024-03-10"}}) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date);
        // Has to stand before the section is read, since both the conversion in CommonConfig and
        // the checks below work in local time.
        const ScopedTimeZone local(c.zone);
        const QByteArray json = QByteArray(R"({"date_closing_financial_transactions":")") + c.date + "\"}";
        const qint64 closing = CommonConfig(QJsonDocument::fromJson(json).object()).date_closing_financial_transactions;
        const QDate date = QDate::fromString(QString::fromLatin1(c.date), "yyyy-MM-dd");
        EXPECT_NE(closing, 0);
        // Zero stands for no closing date, so the checks on the day would only add misleading
        // failures.
        if (closing == 0)
            continue;
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(closing).date(), date);
        // Together with the line above this proves the first moment of the day without computing
        // midnight. For Havana the second before closing is 23:59:59 on 9 March, although 00:00 on
        // 10 March does not exist.
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(closing - 1).date(), date.addDays(-1));
    }
}

// These members are stored as text and converted on reading. Anything that cannot be converted
// gives 0 or an empty list, never an error.
TEST(ConfigSections, CommonSectionConvertsItsTextMembers)
{
    const qint64 march1 = QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    struct DateCase {
        const char* stored;
        qint64 expected;
    };
    // Only text in the form yyyy-MM-dd that names a real day is accepted. The last row is the
    // number of seconds for 1 March 2024 in UTC, so a date in the numeric form the view uses is
    // not read back.
    for (const DateCase& c : QList<DateCase>{{R"("2024-03-01")", march1},
                                             {R"("")", 0},
                                             {R"("01.03.2024")", 0},
                                             {R"("2024-02-30")", 0},
                                             {"1709251200", 0}}) {
        const QByteArray json = QByteArray(R"({"date_closing_financial_transactions":)") + c.stored + "}";
        EXPECT_EQ(CommonConfig(QJsonDocument::fromJson(json).object()).date_closing_financial_transactions, c.expected)
            << c.stored;
    }

    struct DigitsCase {
        const char* stored;
        int expected;
    };
    // The reverse of the shared integer rule: the text "2" gives 2 and the number 2 gives 0. The
    // whole text has to be a number in the range of int, so "2a" and "99999999999" give 0, while a
    // minus sign is accepted.
    for (const DigitsCase& c : QList<DigitsCase>{
             {"2", 0}, {R"("2")", 2}, {R"("2a")", 0}, {R"("-3")", -3}, {R"("99999999999")", 0}, {R"("")", 0}}) {
        const QByteArray json = QByteArray(R"({"currency_digits":)") + c.stored + "}";
        EXPECT_EQ(CommonConfig(QJsonDocument::fromJson(json).object()).currency_digits, c.expected) << c.stored;
    }

    struct CountriesCase {
        const char* stored;
        int size;
    };
    // Only a string that itself contains a JSON array is read. A plain array, a string holding an
    // object and broken JSON all give an empty list. The backslashes belong to the JSON, since a
    // raw literal leaves them in place.
    for (const CountriesCase& c : QList<CountriesCase>{{R"([{"code":"RU"},{"code":"KZ"}])", 0},
                                                       {R"("[{\"code\":\"RU\"},{\"code\":\"KZ\"}]")", 2},
                                                       {R"("{\"code\":\"RU\"}")", 0},
                                                       {R"("[not json")", 0},
                                                       {R"("")", 0}}) {
        const QByteArray json = QByteArray(R"({"available_phone_countries":)") + c.stored + "}";
        EXPECT_EQ(CommonConfig(QJsonDocument::fromJson(json).object()).available_phone_countries.size(), c.size)
            << c.stored;
    }
}

// A view cannot simply be stored and read again: where the two forms use different keys, the
// reader looks at the stored key only.
TEST(ConfigSections, StoredKeysThatDifferFromTheViewKeys)
{
    DeploymentEnvironment deployment;
    qputenv("VL_REMOTE_SUPPORT_TOKEN", "ZGVwbG95bWVudC10b2tlbi0yMGI=");
    // Needed after qputenv, so that the sections built below see the new variable.
    DeploymentDefaults::invalidate();

    const TermianlConfig terminal(parse(R"({"departments":[1,2]})"));
    // The stored key is departmentsId, so a list under the view's key is ignored and the view
    // shows an empty array.
    EXPECT_TRUE(terminal.departments.isEmpty());
    EXPECT_EQ(terminal.toJson().value(QStringLiteral("departments")), QJsonArray());
    EXPECT_FALSE(terminal.toJson().contains(QStringLiteral("departmentsId")));

    EXPECT_TRUE(PointConfig(parse(R"({"receiptImageBase64":"x"})")).receiptImageBase64.isEmpty());
    EXPECT_EQ(PointConfig(parse(R"({"receipt_image_base64":"x"})")).receiptImageBase64, QStringLiteral("x"));

    // The name of the C++ member is not a key the reader knows, so the token falls back to the
    // deployment value, as it does in a default-constructed section. The stored key is token.
    const RemoteControlConfig remote(parse(R"({"apiToken":"from-view"})"));
    EXPECT_EQ(remote.apiToken, QStringLiteral("ZGVwbG95bWVudC10b2tlbi0yMGI="));
    EXPECT_EQ(RemoteControlConfig().apiToken, QStringLiteral("ZGVwbG95bWVudC10b2tlbi0yMGI="));
}

// Goes through the sources from the weakest to the strongest, leaving the earlier ones in place,
// so each step shows that the new source overrides the one before it.
TEST(ConfigSections, DeploymentDefaultsComeFromTheEnvironmentThenTheSettings)
{
    DeploymentEnvironment deployment;
    EXPECT_TRUE(RemoteControlConfig().apiToken.isEmpty()) << "no token is built in";
    EXPECT_EQ(RemoteControlConfig().host, QStringLiteral("http://127.0.0.1:3000"));
    EXPECT_EQ(MqttConfig(QJsonObject()).password, QStringLiteral("Pwlqzex7"));
    // Only checked for not being empty, so the built-in number can change without touching this
    // test.
    const QString builtInPhone = CommonConfig().support_phone;
    EXPECT_FALSE(builtInPhone.isEmpty());

    QSettings().setValue(QStringLiteral("deployment/support_phone"), QStringLiteral("+7 900 111-22-33"));
    QSettings().setValue(QStringLiteral("deployment/mqtt_password"), QStringLiteral("from-settings"));
    // Without this call the settings written above might not be seen, as defaults have already
    // been read in this test.
    DeploymentDefaults::invalidate();
    EXPECT_EQ(CommonConfig().support_phone, QStringLiteral("+7 900 111-22-33"));
    EXPECT_EQ(CommonConfig(QJsonObject()).support_phone, QStringLiteral("+7 900 111-22-33"));
    // A value stored in the section itself comes before the deployment settings.
    EXPECT_EQ(CommonConfig(parse(R"({"support_phone":"stored"})")).support_phone, QStringLiteral("stored"));
    EXPECT_EQ(MqttConfig(QJsonObject()).password, QStringLiteral("from-settings"));

    // The phone set in the settings is still there, so the result below shows which of the two
    // sources wins.
    qputenv("VL_SUPPORT_PHONE", "+7 999 000-00-01");
    qputenv("VL_REMOTE_SUPPORT_HOST", "http://127.0.0.1:3999");
    DeploymentDefaults::invalidate();
    EXPECT_EQ(CommonConfig().support_phone, QStringLiteral("+7 999 000-00-01")) << "the environment wins";
    EXPECT_EQ(RemoteControlConfig(QJsonObject()).host, QStringLiteral("http://127.0.0.1:3999"));
}

// The default constructor and the reader each set their own defaults; comparing the full views
// keeps them from drifting apart.
TEST(ConfigSections, PointDefaultConstructorMatchesTheReaderDefaults)
{
    const PointConfig initial;
    EXPECT_EQ(initial.check_markcode_mode, QStringLiteral("basic"));
    EXPECT_EQ(initial.type_numbering_orders, PointConfig::TypeNumberingOrders::NUMBERING_SHIFT_WITHOUT_DELETED);
    EXPECT_EQ(initial.payment_schema, QStringLiteral("standard"));
    EXPECT_EQ(initial.toJson(), PointConfig(QJsonObject()).toJson());

    // These texts are what a stored section holds, so renaming a constant is harmless but changing
    // its text would no longer match stored values.
    const QStringList numbering = {PointConfig::TypeNumberingOrders::NUMBERING_SHIFT_WITH_DELETED,
                                   PointConfig::TypeNumberingOrders::NUMBERING_SHIFT_WITHOUT_DELETED,
                                   PointConfig::TypeNumberingOrders::NUMBERING_POINT_WITH_DELETED,
                                   PointConfig::TypeNumberingOrders::NUMBERING_POINT_WITHOUT_DELETED,
                                   PointConfig::TypeNumberingOrders::NUMBERING_LOOP_100_WITH_DELETED,
                                   PointConfig::TypeNumberingOrders::NUMBERING_LOOP_100_WITHOUT_DELETED};
    EXPECT_EQ(numbering, QStringList({"shift_with_deleted", "shift_without_deleted", "point_with_deleted",
                                      "point_without_deleted", "loop_100_with_deleted", "loop_100_without_deleted"}));
}

TEST(ConfigSections, CopiesCarryEveryMember)
{
    TermianlConfig terminal;
    terminal.is_group_receipt_item = false;
    terminal.departments = QJsonArray{4};
    // Set to a value other than 2, so that the check on the copy can tell a copied value from one
    // set by the constructor.
    terminal.rotationDays = 9;
    const TermianlConfig copy(terminal);
    EXPECT_FALSE(copy.is_group_receipt_item);
    // Equal views do not prove equal objects: rotationDays is not part of the view, which is why
    // it is checked separately.
    EXPECT_EQ(copy.toJson(), terminal.toJson());
    EXPECT_EQ(copy.rotationDays, 2) << "every construction sets the rotation days to 2";
    EXPECT_EQ(TermianlConfig(parse(R"({"rotationDays":9})")).rotationDays, 2);

    MqttConfig mqtt(parse(R"({"host":"127.0.0.1","password":"secret"})"));
    MqttConfig assigned;
    // Assignment into an existing object, unlike the copy construction above. The target starts
    // with an empty host, so the comparison would fail if nothing were assigned.
    assigned = mqtt;
    EXPECT_EQ(assigned.toJson(), mqtt.toJson());
}

// The list of terminals keeps duplicates and unreadable entries in their order, while the view is
// an object keyed by id and can hold one entry per id.
TEST(ConfigSections, PointTerminalsKeepEveryEntryAndViewTheLastPerId)
{
    const PointTerminalConfig config(QJsonDocument::fromJson(R"([
        {"terminal_user_id":5,"type":"kt","name":"first"},
        {"terminal_user_id":6,"type":"pos","name":"other"},
        {"terminal_user_id":5,"type":"kt","name":"second"},
        "not an object",
        {"terminal_user_id":"7","type":3}
    ])").array());
    // The text element and the one whose id is a string both stay in the list, with the default id
    // -1, so positions in the list match those in the stored array.
    ASSERT_EQ(config.terminals.size(), 5);
    EXPECT_EQ(config.terminals.at(3).terminal_user_id, -1);
    EXPECT_EQ(config.terminals.at(4).terminal_user_id, -1);
    EXPECT_TRUE(config.terminals.at(4).type.isEmpty());
    const QJsonObject view = config.toJson();
    // Five entries become three keys: both with id 5 share one, and so do both with id -1. The
    // keys are sorted as text.
    EXPECT_EQ(view.keys(), QStringList({"-1", "5", "6"}));
    EXPECT_EQ(view.value("5").toObject(),
              QJsonObject({{"terminal_user_id", 5}, {"type", "kt"}, {"name", "second"}}));
}

// Unlike the terminals, the sources are held in a map, so a repeated source is already replaced
// while reading.
TEST(ConfigSections, DeliverySourcesAreKeyedBySourceAndTheLastOneWins)
{
    const DeliveryConfig config(QJsonDocument::fromJson(R"([
        {"title":"A1","image":"i","source":"yandex","is_active":true},
        {"title":"A2","image":"i","source":"yandex","is_active":true},
        {"title":"A3","image":"j","source":"yandex","is_active":false},
        7
    ])").array());
    // True although the entry that remains for yandex is inactive: the flag takes in every element
    // as it is read, including those replaced later.
    EXPECT_TRUE(config.is_any_active);
    ASSERT_EQ(config.sources.size(), 2) << "the non-object element counts as an entry with an empty source";
    EXPECT_FALSE(config.sources.value("yandex").is_active);
    EXPECT_EQ(config.sources.value("yandex").title, QStringLiteral("A3"));
    EXPECT_EQ(config.toJson().value("yandex").toObject(),
              QJsonObject({{"title", "A3"}, {"source", "yandex"}, {"image", "j"}, {"is_active", false}}));
    EXPECT_FALSE(config.toJson().contains("is_any_active"));

    // The text "true" is not a JSON boolean, so the source counts as inactive.
    EXPECT_FALSE(DeliveryConfig(QJsonDocument::fromJson(R"([{"source":"x","is_active":"true"}])").array()).is_any_active);
}
