// The register settings form with the settings trees of every maker: what a
// new register starts with, what each family writes, the checks and their
// texts, and every maker's settings saved, loaded again and saved unchanged.

#include "devices/kkt/basesettings.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "devices/makers/orbek/rvk10handle.h"
#include "devices/shared/addresscheck.h"
#include "devices/shared/nativeserialport.h"

#include "qtprinters.h"
#include "scopedlanguage.h"
#include "screenedit.h"

#include <gtest/gtest.h>

#include <QBluetoothDeviceDiscoveryAgent>
#include <QJsonArray>
#include <QJsonDocument>

#include <dlfcn.h>

using KktPrintingShared::AMenuItem;

namespace {

// The form of the fiscal register service, with two legal entities and one
// user.
class TestKktSettings : public Kkt::BaseSettings
{
public:
    void fillLegalEntityOptions() override
    {
        AMenuItem* item = root().findByKey(QStringLiteral("legal_entity_id"));
        item->clearOptions();
        item->setValue(QStringLiteral("ООО Ромашка"));
        item->setAdditionalData(7);
        item->addOption(QStringLiteral("ООО Ромашка"), 7);
        item->addOption(QStringLiteral("ИП Лютик"), 8);
    }
    void fillFiscalUserOptions() override
    {
        AMenuItem* item = root().findByKey(QStringLiteral("fiscal_user_id"));
        item->clearOptions();
        item->addOption(QStringLiteral("Текущий пользователь"), 0);
        item->setValue(QStringLiteral("Текущий пользователь"));
        item->addOption(QStringLiteral("Иванов Иван"), 12);
    }
    void load(const Kkt::IDevice* device) override { loadDevice(device); }
    void load() override { loadNew(); }

    // The visible item with the key, else the first anywhere in the tree.
    AMenuItem* item(const QString& key)
    {
        for (AMenuItem* visible : root().visibleItems()) {
            if (visible->key() == key)
                return visible;
        }
        return root().findByKey(key);
    }
    // key=text of every visible item that shows an error.
    QStringList errors()
    {
        QStringList shown;
        for (const AMenuItem* visible : root().visibleItems()) {
            if (!visible->errorText().isEmpty())
                shown.append(visible->key() + QLatin1Char('=') + visible->errorText());
        }
        return shown;
    }
    void set(const QString& key, const QVariant& value)
    {
        setMinUsefulLevel(KktPrintingShared::Expert);
        editAsScreen(*this, item(key), value);
    }
    // The heading that names the first driver library's version.
    QString versionHeading()
    {
        for (const AMenuItem* visible : root().visibleItems()) {
            if (visible->isTitle() && visible->name().startsWith(QStringLiteral("Версия драйвера")))
                return visible->name();
        }
        return {};
    }
    // Every item of every family, on the chosen path or not.
    QList<AMenuItem*> everyItem() { return root().allItems(); }
};

// Whether the process has loaded the first driver library.
bool driverLibraryLoaded()
{
    void* loaded = dlopen("librvk10.so", RTLD_NOW | RTLD_NOLOAD);
    if (loaded)
        dlclose(loaded);
    return loaded != nullptr;
}

// A register as the list stores it from a settings object.
std::unique_ptr<Kkt::IDevice> storedRegister(QJsonObject settings, const QString& uuid)
{
    auto device = std::make_unique<Mock::KktDevice>(settings);
    Kkt::DeviceRow& row = device->row();
    row.uuid = uuid;
    row.name = settings.take(QStringLiteral("name")).toString();
    row.type = settings.take(QStringLiteral("type")).toString();
    row.legalEntityId = settings.take(QStringLiteral("legal_entity_id")).toInt();
    row.fiscalUserId = settings.take(QStringLiteral("fiscal_user_id")).toInt();
    settings.remove(QStringLiteral("uuid"));
    row.data = settings;
    return device;
}

} // namespace

TEST(RegisterForm, NewRegisterStartsAsAnOrbekRegisterOnTcp)
{
    TestKktSettings form;
    EXPECT_EQ(form.rowCount(), 0) << "no rows before the first load";
    form.load();
    form.load();
    const QJsonObject settings = form.toJson();
    EXPECT_EQ(settings.value(QStringLiteral("uuid")).toString(), QString());
    EXPECT_EQ(settings.value(QStringLiteral("name")).toString(), QStringLiteral("ККТ"));
    EXPECT_EQ(settings.value(QStringLiteral("type")).toString(), QStringLiteral("orbek"));
    EXPECT_EQ(settings.value(QStringLiteral("legal_entity_id")).toInt(), 7);
    EXPECT_EQ(settings.value(QStringLiteral("fiscal_user_id")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("Port")).toInt(), 2);
    EXPECT_TRUE(settings.value(QStringLiteral("const_connection")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("IPPort")).toString(), QStringLiteral("5555"));
    EXPECT_EQ(settings.value(QStringLiteral("Model")).toInt(), 500);
    EXPECT_EQ(settings.value(QStringLiteral("OfdChannel")).toInt(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("SilentReboot")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("MergeReceiptItems")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("TimeZone")).toInt(), 0);
    EXPECT_FALSE(settings.contains(QStringLiteral("MACAddress")));
    EXPECT_EQ(form.item(QStringLiteral("Model"))->options().size(), 28) << "Авто and the 27 models";
}

// The form is made at the program's start: it loads no driver library until
// it is opened, for a new register or a stored one, and its heading then
// names the library's version.
TEST(RegisterForm, TheDriverLibraryLoadsWhenTheFormIsOpened)
{
    // CTest runs each case in a process of its own; a run of many cases in
    // one process may have loaded the library in an earlier one.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (run.successful_test_count() + run.failed_test_count() + run.skipped_test_count() > 0 && driverLibraryLoaded())
        GTEST_SKIP() << "an earlier case of this process loaded the driver library";
    TestKktSettings form;
    EXPECT_FALSE(driverLibraryLoaded()) << "the form made, no register opened";
    form.load();
    EXPECT_TRUE(driverLibraryLoaded());
    const QString version = Kkt::Rvk10Handle::version();
    EXPECT_NE(version, QStringLiteral("не подключена"));
    const QString heading = QStringLiteral("Версия драйвера ") + version;
    EXPECT_EQ(form.versionHeading(), heading);

    const auto device = storedRegister(form.toJson(), QStringLiteral("kkt-1"));
    TestKktSettings reopened;
    reopened.load(device.get());
    EXPECT_EQ(reopened.versionHeading(), heading);
}

// A language chosen after the tree was built names a new register in that
// language; its type is still chosen by the tree's own option, so that it
// is stored as the type it is.
TEST(RegisterForm, ANewRegisterInALanguageChosenLaterIsStillAnOrbekRegister)
{
    TestKktSettings form;
    {
        ScopedMarkedLanguage language;
        form.load();
    }
    const QJsonObject settings = form.toJson();
    EXPECT_EQ(settings.value(QStringLiteral("name")).toString(), QStringLiteral("EN:ККТ"));
    EXPECT_EQ(settings.value(QStringLiteral("type")).toString(), QStringLiteral("orbek"));
    EXPECT_EQ(form.item(QStringLiteral("type"))->value().toString(), QStringLiteral("Орбек"));
}

// Each family offers the links its driver opens here and no other: the
// first maker's library refuses a Bluetooth link on this platform, and no
// other family's driver has one, so no family offers it, nor an address to
// pick from a scan; the form asks nothing of the Bluetooth stack.
TEST(RegisterForm, NoFamilyOffersALinkItsDriverRefuses)
{
    struct Family
    {
        const char* type;
        const char* linkKey; // the family's link item; null: it has one link only
        QStringList links;
    };
    const QList<Family> families = {
        {"Орбек", "Port", {QStringLiteral("TCP/IP")}},
        {"Кассатка", nullptr, {}},
        {"RR Electro", "Port", {QStringLiteral("COM"), QStringLiteral("TCP/IP")}},
        {"Mitsu", "interface", {QStringLiteral("TCP/IP")}},
    };
    TestKktSettings form;
    form.load();
    for (const Family& family : families) {
        SCOPED_TRACE(family.type);
        form.set(QStringLiteral("type"), QString::fromUtf8(family.type));
        if (family.linkKey) {
            const AMenuItem* link = form.item(QLatin1String(family.linkKey));
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->options(), family.links);
        }
        for (const AMenuItem* shown : form.everyItem()) {
            EXPECT_FALSE(shown->options().contains(QStringLiteral("Bluetooth"))) << shown->key().toStdString();
            EXPECT_NE(shown->key(), QStringLiteral("MACAddress"));
            EXPECT_FALSE(shown->name().contains(QStringLiteral("Bluetooth"))) << shown->name().toStdString();
        }
    }
    EXPECT_TRUE(form.findChildren<QBluetoothDeviceDiscoveryAgent*>().isEmpty()) << "no Bluetooth discovery runs";
}

TEST(RegisterForm, EachFamilyWritesItsOwnKeys)
{
    TestKktSettings form;
    form.load();

    form.set(QStringLiteral("IPPort"), QStringLiteral("6000"));
    QJsonObject orbek = form.toJson();
    EXPECT_EQ(orbek.value(QStringLiteral("Port")).toInt(), 2);
    for (const char* key : {"IPAddress", "IPPort", "const_connection"})
        EXPECT_TRUE(orbek.contains(QLatin1String(key))) << key;
    for (const char* key : {"MACAddress", "AutoDisableBluetooth", "AutoEnableBluetooth", "address", "ComFile"})
        EXPECT_FALSE(orbek.contains(QLatin1String(key))) << key;
    form.set(QStringLiteral("TimeZone"), QStringLiteral("Часовая зона UTC+12"));
    EXPECT_EQ(form.toJson().value(QStringLiteral("TimeZone")).toInt(), 11);

    form.set(QStringLiteral("type"), QStringLiteral("Кассатка"));
    QJsonObject kassatka = form.toJson();
    EXPECT_EQ(kassatka.value(QStringLiteral("type")).toString(), QStringLiteral("kassatka"));
    EXPECT_FALSE(kassatka.value(QStringLiteral("cloud_kkt")).toBool());
    for (const char* key : {"user_id", "name_device", "certificate", "private_key", "Port"})
        EXPECT_FALSE(kassatka.contains(QLatin1String(key))) << key;
    form.set(QStringLiteral("cloud_kkt"), true);
    kassatka = form.toJson();
    for (const char* key : {"user_id", "name_device", "certificate", "private_key"})
        EXPECT_TRUE(kassatka.contains(QLatin1String(key))) << key;
    EXPECT_EQ(kassatka.value(QStringLiteral("certificate")).toArray(),
              (QJsonArray{QStringLiteral("Text files (*.pem)"), QStringLiteral("All files (*)")}))
        << "a certificate never chosen writes the picker's filters";

    form.set(QStringLiteral("type"), QStringLiteral("RR Electro"));
    form.set(QStringLiteral("BaudRate"), QStringLiteral("921600"));
    QJsonObject rr = form.toJson();
    EXPECT_EQ(rr.value(QStringLiteral("Port")).toString(), QStringLiteral("COM"));
    const QStringList ports = KktPrintingShared::NativeSerialPort::instance()->availablePorts();
    EXPECT_EQ(rr.value(QStringLiteral("ComFile")).toString(), ports.isEmpty() ? QString() : ports.first());
    EXPECT_EQ(rr.value(QStringLiteral("BaudRate")).toInt(), 921600);
    EXPECT_FALSE(rr.contains(QStringLiteral("IPAddress")));

    form.set(QStringLiteral("type"), QStringLiteral("Mitsu"));
    form.set(QStringLiteral("time_zone"), QStringLiteral("Часовая зона UTC+12"));
    const QJsonObject mitsu = form.toJson();
    EXPECT_EQ(mitsu.value(QStringLiteral("interface")).toString(), QStringLiteral("tcp/ip"));
    EXPECT_EQ(mitsu.value(QStringLiteral("ip")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(mitsu.value(QStringLiteral("ip_port")).toString(), QStringLiteral("32040"));
    EXPECT_EQ(mitsu.value(QStringLiteral("time_zone")).toInt(), 11);

    // Back to the first family: what was entered there is still there.
    form.set(QStringLiteral("type"), QStringLiteral("Орбек"));
    EXPECT_EQ(form.toJson().value(QStringLiteral("IPPort")).toString(), QStringLiteral("6000"));
}

TEST(RegisterForm, BadEntriesAreRefusedWithTheirTexts)
{
    TestKktSettings form;
    auto taken = storedRegister({{QStringLiteral("name"), QStringLiteral("Бар")},
                                 {QStringLiteral("type"), QStringLiteral("orbek")},
                                 {QStringLiteral("legal_entity_id"), 8}},
                                QStringLiteral("bar-uuid"));
    const QList<Kkt::IDevice*> registers{taken.get()};

    struct Case
    {
        const char* name;
        int legalEntity;
        const char* type;
        QList<std::pair<const char*, const char*>> edits; // key, value
        QStringList errors;                              // key=text of the visible items
        bool hiddenFailure = false;                      // a hidden item failed
    };
    const QList<Case> cases = {
        {"Кухня", 7, "Орбек", {}, {}},
        {"", 7, "Орбек", {}, {"name=Имя не может быть пустым"}},
        {"Бар", 7, "Орбек", {}, {"name=Имя уже занято"}},
        {"бар", 7, "Орбек", {}, {}},
        // A name is bounded: 64 characters are taken, 65 are not.
        {"Касса зала на втором этаже у панорамного окна с видом на реку 01", 7, "Орбек", {}, {}},
        {"Касса зала на втором этаже у панорамного окна с видом на реку 012", 7, "Орбек", {},
         {"name=Имя длиннее 64 символов"}},
        {"Кухня", 0, "Орбек", {}, {"legal_entity_id=Необходимо указать юр.лицо"}},
        {"Кухня", 8, "Орбек", {}, {"legal_entity_id=Юр.лицо уже занято"}},
        {"", 7, "Кассатка", {}, {"name=Имя не может быть пустым", "address=Не задан адрес"}},
        {"Кухня",
         7,
         "Кассатка",
         {{"address", "https://127.0.0.1:8443"}, {"cloud_kkt", "true"}},
         {"user_id=Не задан id пользователя", "name_device=Не задано имя устройства"}},
        {"Кухня",
         7,
         "RR Electro",
         {{"Port", "TCP/IP"}, {"IPAddress", ""}, {"IPPort", ""}},
         {"IPAddress=Не задан IP адресс", "IPPort=Не задан порт"}},
        // Hidden while the serial line is chosen, the address is still checked.
        {"Кухня", 7, "RR Electro", {{"Port", "TCP/IP"}, {"IPAddress", ""}, {"Port", "COM"}}, {}, true},
        {"Кухня", 7, "Mitsu", {{"ip", ""}}, {"ip=Укажите IP адрес или имя хоста"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.type);
        form.load();
        form.set(QStringLiteral("name"), QString::fromUtf8(c.name));
        form.item(QStringLiteral("legal_entity_id"))->setAdditionalData(c.legalEntity);
        form.set(QStringLiteral("type"), QString::fromUtf8(c.type));
        for (const auto& [key, value] : c.edits) {
            if (QByteArray(value) == "true")
                form.set(QLatin1String(key), true);
            else
                form.set(QLatin1String(key), QString::fromUtf8(value));
        }
        EXPECT_EQ(form.validate(registers), c.errors.isEmpty() && !c.hiddenFailure);
        EXPECT_EQ(form.errors(), c.errors);
        // Editing an item clears its text.
        if (!c.errors.isEmpty()) {
            const QString key = c.errors.first().section(QLatin1Char('='), 0, 0);
            form.set(key, QStringLiteral("x"));
            EXPECT_TRUE(form.item(key)->errorText().isEmpty());
        }
    }

    // The register being edited keeps its own name and legal entity.
    form.load(taken.get());
    EXPECT_TRUE(form.validate(registers));
}

TEST(RegisterForm, EveryMakersSettingsSaveLoadAndSaveAgainUnchanged)
{
    struct Maker
    {
        const char* type;
        QList<std::pair<const char*, QVariant>> edits;
    };
    const QList<Maker> makers = {
        {"Орбек",
         {{"Model", "Орбек-Смарт"},
          {"OfdChannel", "Не активировать обмен с ОФД средствами драйвера"},
          {"SilentReboot", "До открытия смены"},
          {"MergeReceiptItems", "Объединять только КМ"},
          {"TimeZone", "Часовая зона UTC+5"},
          {"DocumentsJournalPath", "/var/lib/journal.db"},
          {"AutoReconnect", false}}},
        {"Орбек", {{"IPAddress", "127.0.0.1"}, {"IPPort", "6000"}, {"const_connection", false}}},
        {"Кассатка",
         {{"address", "https://127.0.0.1:8443"},
          {"cloud_kkt", true},
          {"user_id", "42"},
          {"name_device", "kassa-1"},
          {"certificate", "/etc/kassa/cert.pem"}}},
        {"RR Electro", {{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"}, {"IPPort", "7000"}}},
        {"RR Electro", {{"BaudRate", "9600"}}},
        {"Mitsu", {{"ip", "127.0.0.1"}, {"ip_port", "32041"}, {"time_zone", "Часовая зона UTC+7"}}},
    };
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.type);
        TestKktSettings form;
        form.load();
        form.set(QStringLiteral("name"), QStringLiteral("Касса"));
        form.set(QStringLiteral("type"), QString::fromUtf8(maker.type));
        form.set(QStringLiteral("is_have_cashdraw"), true);
        form.set(QStringLiteral("fiscal_user_id"), QStringLiteral("Иванов Иван"));
        for (const auto& [key, value] : maker.edits)
            form.set(QLatin1String(key), value);
        ASSERT_TRUE(form.validate({}));
        const QJsonObject saved = form.toJson();
        EXPECT_EQ(saved.value(QStringLiteral("fiscal_user_id")).toInt(), 12);

        auto device = storedRegister(saved, QStringLiteral("kkt-1"));
        EXPECT_TRUE(device->isHaveCashdraw());
        TestKktSettings reopened;
        reopened.load();
        reopened.set(QStringLiteral("type"), QStringLiteral("Mitsu")); // another register was on screen
        reopened.load(device.get());
        QJsonObject again = reopened.toJson();
        EXPECT_EQ(again.value(QStringLiteral("uuid")).toString(), QStringLiteral("kkt-1"));
        again.remove(QStringLiteral("uuid"));
        QJsonObject savedWithoutUuid = saved;
        savedWithoutUuid.remove(QStringLiteral("uuid"));
        EXPECT_EQ(again, savedWithoutUuid);
    }
}

TEST(RegisterForm, StoredValuesThatNoOptionHasAreNotTaken)
{
    TestKktSettings form;
    form.load();
    auto device = storedRegister({{QStringLiteral("name"), QStringLiteral("Касса")},
                                  {QStringLiteral("type"), QStringLiteral("orbek")},
                                  {QStringLiteral("Model"), 99999},
                                  {QStringLiteral("TimeZone"), 42},
                                  {QStringLiteral("Port"), 3}},
                                 QStringLiteral("kkt-9"));
    form.load(device.get());
    const QJsonObject settings = form.toJson();
    EXPECT_EQ(settings.value(QStringLiteral("Model")).toInt(), 500) << "an unknown model keeps the form's choice";
    EXPECT_EQ(settings.value(QStringLiteral("TimeZone")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("Port")).toInt(), 2) << "a stored Bluetooth link, which the driver refuses";

    // A new register resets the expert items but not the time zone, address
    // and journal path the previous register left.
    form.set(QStringLiteral("TimeZone"), QStringLiteral("Часовая зона UTC+4"));
    form.set(QStringLiteral("DocumentsJournalPath"), QStringLiteral("/tmp/j.db"));
    form.set(QStringLiteral("AutoReconnect"), false);
    form.load();
    EXPECT_EQ(form.toJson().value(QStringLiteral("TimeZone")).toInt(), 3);
    EXPECT_EQ(form.toJson().value(QStringLiteral("DocumentsJournalPath")).toString(), QStringLiteral("/tmp/j.db"));
    EXPECT_TRUE(form.toJson().value(QStringLiteral("AutoReconnect")).toBool());
}

// What a manager types as a port, a host or a web address, as the checks
// take it or refuse it.
TEST(AddressCheck, PortsHostsAndWebAddresses)
{
    using KktPrintingShared::AddressCheck;
    const struct
    {
        const char* kind;
        QVariant value;
        bool ok;
    } cases[] = {
        {"port", QStringLiteral("5555"), true},
        {"port", 9100, true},
        {"port", QStringLiteral(" 1 "), true},
        {"port", QStringLiteral("65535"), true},
        {"port", QStringLiteral("0"), false},
        {"port", QStringLiteral("65536"), false},
        {"port", QStringLiteral("99999999"), false},
        {"port", QStringLiteral("91a0"), false},
        {"port", QStringLiteral("abc"), false},
        {"port", QStringLiteral("-1"), false},
        {"port", QStringLiteral("+80"), false},
        {"port", QStringLiteral(""), false},
        {"host", QStringLiteral("127.0.0.1"), true},
        {"host", QStringLiteral("::1"), true},
        {"host", QStringLiteral("fe80::1:2"), true},
        {"host", QStringLiteral("kassa-1.local"), true},
        {"host", QStringLiteral("localhost"), true},
        {"host", QStringLiteral("256.1.1.1"), false},
        {"host", QStringLiteral("10.0.0"), false},
        {"host", QStringLiteral("1"), false},
        {"host", QStringLiteral("-kassa"), false},
        {"host", QStringLiteral("kas sa"), false},
        {"host", QStringLiteral("127.0.0.1:5555"), false},
        {"host", QStringLiteral(""), false},
        {"web", QStringLiteral("http://127.0.0.1:8080/"), true},
        {"web", QStringLiteral("https://kassa.local"), true},
        {"web", QStringLiteral("http://[::1]:8080/api"), true},
        {"web", QStringLiteral("kassa"), false},
        {"web", QStringLiteral("127.0.0.1:8080"), false},
        {"web", QStringLiteral("ftp://127.0.0.1/"), false},
        {"web", QStringLiteral("http://"), false},
        {"web", QStringLiteral("http://user:secret@127.0.0.1/"), false},
        {"web", QStringLiteral("http://127.0.0.1:0/"), false},
        {"web", QStringLiteral("http://127.0.0.1:99999/"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.value.toString().toStdString());
        const QString kind = QLatin1String(c.kind);
        const QString problem = kind == QLatin1String("port") ? AddressCheck::portProblem(c.value)
            : kind == QLatin1String("host")                   ? AddressCheck::hostProblem(c.value)
                                                              : AddressCheck::webAddressProblem(c.value);
        EXPECT_EQ(problem.isEmpty(), c.ok) << problem.toStdString();
    }
}

// Every family's address as typed on the form: a bad value marks its field
// with the reason and the form is refused (nothing is stored); a field
// beyond the tab on screen brings its tab up.
TEST(RegisterForm, AddressesAreCheckedAsTyped)
{
    TestKktSettings form;
    const struct
    {
        const char* type;
        QList<std::pair<const char*, const char*>> edits;
        QStringList errors;
    } cases[] = {
        {"Орбек", {{"IPAddress", "127.0.0.1"}, {"IPPort", "5555"}}, {}},
        {"Орбек", {{"IPPort", "abc"}}, {"IPPort=число от 1 до 65535"}},
        {"Орбек", {{"IPAddress", "kassa 1"}}, {"IPAddress=Укажите IP адрес или имя хоста"}},
        {"Mitsu", {{"ip_port", "99999999"}}, {"ip_port=число от 1 до 65535"}},
        {"Mitsu", {{"ip", "::1"}, {"ip_port", "32040"}}, {}},
        {"RR Electro", {{"Port", "TCP/IP"}, {"IPPort", "0"}}, {"IPPort=число от 1 до 65535"}},
        {"RR Electro",
         {{"Port", "TCP/IP"}, {"OperatorPassword", "abc"}},
         {"OperatorPassword=целое число от 0 до 999999999"}},
        {"RR Electro",
         {{"Port", "TCP/IP"}, {"OperatorPassword", "-30"}},
         {"OperatorPassword=целое число от 0 до 999999999"}},
        {"RR Electro", {{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"}, {"IPPort", "7778"}, {"OperatorPassword", " 0 "}}, {}},
        {"Кассатка",
         {{"address", "kassa"}},
         {"address=http:// или https:// и хост, например http://192.168.1.20:8080"}},
        {"Кассатка", {{"address", "https://kassa.local:8443/"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        form.load();
        form.set(QStringLiteral("name"), QStringLiteral("Кухня"));
        form.set(QStringLiteral("type"), QString::fromUtf8(c.type));
        for (const auto& [key, value] : c.edits)
            form.set(QLatin1String(key), QString::fromUtf8(value));
        form.setMinUsefulLevel(KktPrintingShared::Basic);
        EXPECT_EQ(form.validate({}), c.errors.isEmpty());
        EXPECT_EQ(form.errors(), c.errors);
        // The refused field is on a row of the form as it now shows.
        for (const QString& error : c.errors) {
            const QString key = error.section(QLatin1Char('='), 0, 0);
            bool shown = false;
            for (int row = 0; row < form.rowCount(); ++row)
                shown = shown || form.data(form.index(row), KktPrintingShared::VLRecursiveSettingsModel::ErrorTextRole)
                                         .toString() == error.section(QLatin1Char('='), 1);
            EXPECT_TRUE(shown) << key.toStdString();
        }
    }
}

// The form of a new register shows every required choice with its default:
// the Mitsu time zone, and the Orbek register's port on the first tab.
TEST(RegisterForm, RequiredItemsShowTheirDefaultsOnTheFirstTab)
{
    TestKktSettings form;
    form.load();
    form.set(QStringLiteral("type"), QStringLiteral("Mitsu"));
    EXPECT_EQ(form.item(QStringLiteral("time_zone"))->value().toString(), QStringLiteral("Часовая зона UTC+3"));
    EXPECT_EQ(form.toJson().value(QStringLiteral("time_zone")).toInt(), 2);
    form.set(QStringLiteral("type"), QStringLiteral("Орбек"));
    EXPECT_EQ(form.item(QStringLiteral("IPPort"))->usefulLevel(), int(KktPrintingShared::Basic));
    // The RR-Electro register's port stands beside its address, as Orbek's does.
    form.set(QStringLiteral("type"), QStringLiteral("RR Electro"));
    form.set(QStringLiteral("Port"), QStringLiteral("TCP/IP"));
    EXPECT_EQ(form.item(QStringLiteral("IPPort"))->usefulLevel(), form.item(QStringLiteral("IPAddress"))->usefulLevel());
    EXPECT_EQ(form.item(QStringLiteral("IPPort"))->usefulLevel(), int(KktPrintingShared::Basic));
}

// A number as typed (the RR-Electro operator password) and as stored.
TEST(AddressCheck, Numbers)
{
    using KktPrintingShared::AddressCheck;
    const struct
    {
        QJsonValue value;
        int stored; // -1: refused
    } cases[] = {
        {QStringLiteral("30"), 30},       {QStringLiteral(" 7 "), 7},     {QStringLiteral("0"), 0},
        {QStringLiteral("999999999"), 999999999},                         {30, 30},
        {QStringLiteral("abc"), -1},      {QStringLiteral("3O"), -1},     {QStringLiteral("-1"), -1},
        {QStringLiteral("+1"), -1},       {QStringLiteral(""), -1},       {QStringLiteral("1000000000"), -1},
        {QStringLiteral("99999999999999"), -1},                           {2.5, -1},
        {-3, -1},                         {true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(AddressCheck::storedNumber(c.value), c.stored);
        if (c.value.isString()) {
            const QString problem = AddressCheck::numberProblem(c.value.toString());
            EXPECT_EQ(problem.isEmpty(), c.stored >= 0);
            if (!problem.isEmpty()) {
                EXPECT_EQ(problem, QStringLiteral("целое число от 0 до 999999999"));
            }
        }
    }
}
