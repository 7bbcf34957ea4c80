// The printer form: defaults, loading a printer, the checks and the settings
// object it makes, with the department switches of kitchen tickets.

#include "devices/makers/mock/mockkktdevice.h"
#include "devices/printing/baseprintsettings.h"
#include "devices/printing/printers/sposprinter.h"

#include "testkktfactory.h"

#include "qtprinters.h"
#include "scopedlanguage.h"
#include "screenedit.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using KktPrintingShared::AMenuItem;
using Printing::BasePrintSettings;

namespace {

// The form with two kitchen departments.
class TestPrintSettings : public BasePrintSettings
{
public:
    using BasePrintSettings::BasePrintSettings;

    // For a form without a printer: both department switches are there and off.
    void fillDepartments() override { fill({}); }
    // Turns on the switches of the departments the printer's settings list; without the key the
    // array is empty and both stay off.
    void fillDepartments(const Printing::IPrinterDevice* device) override
    {
        QList<int> on;
        for (const QJsonValue& id : device->data.value(QStringLiteral("dapartment_ids")).toArray())
            on.append(id.toInt());
        fill(on);
    }

    // Finds an item anywhere in the tree, also on a branch that is not chosen. A key such as
    // ip_address occurs on several branches, so shown() is needed where the visible item is meant.
    AMenuItem* item(const QString& key) { return root().findByKey(key); }
    // Keys of the rows on the chosen path whose level does not exceed the form's limit.
    QStringList rowKeys()
    {
        QStringList keys;
        for (AMenuItem* visible : root().visibleItems())
            if (visible->usefulLevel() <= minUsefulLevel())
                keys.append(visible->key());
        return keys;
    }
    // The key must exist, as the item found goes straight into the edit.
    void set(const QString& key, const QVariant& value) { editAsScreen(*this, item(key), value); }
    // The item with the key on the chosen path.
    AMenuItem* shown(const QString& key)
    {
        // Null when the key is not on the chosen path, so the type has to be set before its fields
        // are asked for.
        for (AMenuItem* visible : root().visibleItems())
            if (visible->key() == key)
                return visible;
        return nullptr;
    }

private:
    void fill(const QList<int>& on)
    {
        AMenuItem* department = departmentItem();
        // The form fills the departments again on later loads; without clearing, the switches
        // would pile up.
        department->clearOptions();
        // The switches hang under the option for true, so they are on the chosen path only while
        // printing for departments is on.
        auto& switches = department->addOption(QStringLiteral("true"), true);
        for (const auto& [id, name] : {std::pair{3, "Горячий цех"}, std::pair{5, "Бар"}}) {
            const bool checked = on.contains(id);
            // The id is part of the key: department 3 gets for_department_id_3, from which the
            // form makes its list of ids.
            switches.addItem(QString::fromUtf8(name), checked, QStringLiteral("for_department_id_%1").arg(id), {},
                             KktPrintingShared::Basic, false);
        }
    }
};

} // namespace

TEST(PrinterForm, NewPrinterStartsAsAnEscPosPrinterOnTcp)
{
    TestPrintSettings form(nullptr);
    form.reset();
    const QJsonObject settings = form.toJson();
    // The form shows a label such as ESC/POS, but the settings hold the stored value, here pos.
    EXPECT_EQ(settings.value(QStringLiteral("type")).toString(), QStringLiteral("pos"));
    EXPECT_EQ(settings.value(QStringLiteral("name")).toString(), QStringLiteral("Принтер"));
    EXPECT_EQ(settings.value(QStringLiteral("interface")).toString(), QStringLiteral("TCP/IP"));
    EXPECT_EQ(settings.value(QStringLiteral("ip_port")).toInt(), 9100);
    EXPECT_EQ(settings.value(QStringLiteral("type_print")).toString(), QStringLiteral("image"));
    EXPECT_EQ(settings.value(QStringLiteral("tape_width")).toInt(), 80);
    // The width in dots follows from the tape: 80 gives 512, and 57 gives 384.
    EXPECT_EQ(settings.value(QStringLiteral("tape_width_pix")).toInt(), 512);
    EXPECT_EQ(settings.value(QStringLiteral("connect_timeout_ms")).toInt(), 4000);
    // The list of departments is written even when no switch is on.
    EXPECT_EQ(settings.value(QStringLiteral("dapartment_ids")).toArray(), QJsonArray());
    // These two keys belong to the Bluetooth and the system printer branches, and only the chosen
    // branch goes into the settings.
    EXPECT_FALSE(settings.contains(QStringLiteral("MACAddress")));
    EXPECT_FALSE(settings.contains(QStringLiteral("printer_name")));
    // A printer made from the form's object reads what it needs.
    const Printing::SPosPrinter printer(settings);
    EXPECT_EQ(printer.printMode(), QStringLiteral("image"));
    EXPECT_EQ(printer.paperWidthPx(), 512);
}

// A language chosen after the tree was built names a new printer in that
// language; its choices are still the tree's own options, stored as what
// they are.
TEST(PrinterForm, ANewPrinterInALanguageChosenLaterKeepsItsChoices)
{
    TestPrintSettings form(nullptr);
    {
        // The language holds only within this block: the form was built before it, and its
        // settings are made after it.
        ScopedMarkedLanguage language;
        form.reset();
    }
    const QJsonObject settings = form.toJson();
    // The name is plain text taken at the reset, so it keeps the marked language after the block
    // has ended.
    EXPECT_EQ(settings.value(QStringLiteral("name")).toString(), QStringLiteral("EN:Принтер"));
    EXPECT_EQ(settings.value(QStringLiteral("type")).toString(), QStringLiteral("pos"));
    EXPECT_EQ(settings.value(QStringLiteral("type_print")).toString(), QStringLiteral("image"));
    EXPECT_EQ(settings.value(QStringLiteral("tape_width")).toInt(), 80);
    EXPECT_EQ(settings.value(QStringLiteral("tape_width_pix")).toInt(), 512);
}

TEST(PrinterForm, NarrowTapeAndBluetoothChangeTheBranch)
{
    TestPrintSettings form(nullptr);
    form.reset();
    // The edit gives the text shown on the screen; the settings hold the number 57.
    form.set(QStringLiteral("tape_width"), QStringLiteral("57"));
    form.set(QStringLiteral("interface"), QStringLiteral("Bluetooth"));
    const QJsonObject settings = form.toJson();
    EXPECT_EQ(settings.value(QStringLiteral("tape_width")).toInt(), 57);
    EXPECT_EQ(settings.value(QStringLiteral("tape_width_pix")).toInt(), 384);
    // The choice of Bluetooth brings in its own field with its default and takes the network
    // address out of the settings.
    EXPECT_EQ(settings.value(QStringLiteral("MACAddress")).toString(), QStringLiteral("FF:FF:FF:FF:FF:FF"));
    EXPECT_FALSE(settings.contains(QStringLiteral("ip_address")));
}

TEST(PrinterForm, ChecksNameRegisterAndPrinterName)
{
    TestKktFactory registers;
    auto* kkt = new Mock::KktDevice({});
    kkt->row().uuid = QStringLiteral("kkt-uuid");
    kkt->row().name = QStringLiteral("Касса 1");
    registers.add(kkt);
    TestPrintSettings form(&registers);

    Printing::SPosPrinter existing({{QStringLiteral("name"), QStringLiteral("Бар")}});
    // The uuid tells a printer being edited from another one with the same name.
    existing.uuid = QStringLiteral("bar-uuid");
    const QList<Printing::IPrinterDevice*> printers{&existing};

    struct Case
    {
        const char* name;
        const char* type;
        const char* uuid;
        QStringList errors; // key=text
        bool ok;
    };
    // A name counts as taken only if a printer with another uuid has it, so a printer may keep its
    // own. Case matters: the name in small letters is free. The checks do not stop at the first
    // error, so an empty name and a missing register are marked together.
    const QList<Case> cases = {
        {"", "ESC/POS", "", {"name=Имя не может быть пустым"}, false},
        {"Бар", "ESC/POS", "", {"name=Имя уже занято"}, false},
        {"Бар", "ESC/POS", "bar-uuid", {}, true},
        {"бар", "ESC/POS", "", {}, true},
        {"", "ККТ принтер", "", {"name=Имя не может быть пустым", "kkt_uuid=Выберите ККТ"}, false},
        {"Касса", "ККТ принтер", "", {"kkt_uuid=Выберите ККТ"}, false},
        {"Офис", "Системный принтер", "", {"printer_name=Выберите принтер"}, false},
        {"Этикетки", "ZPL", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.type);
        // Starts each case from the defaults, so that no type or error of the previous one
        // remains.
        form.reset();
        form.set(QStringLiteral("name"), QString::fromUtf8(c.name));
        form.set(QStringLiteral("type"), QString::fromUtf8(c.type));
        // Set on the item itself, not as a screen edit, and in every case, also when it is empty.
        form.item(QStringLiteral("uuid"))->setValue(QString::fromUtf8(c.uuid));
        EXPECT_EQ(form.validate(printers), c.ok);
        QStringList errors;
        // The fields are read in this fixed order, and the expected errors are written in the same
        // one. Fields on branches not chosen are read too and must have no error.
        for (const char* key : {"name", "kkt_uuid", "printer_name"}) {
            const QString text = form.item(QLatin1String(key))->errorText();
            if (!text.isEmpty())
                errors.append(QLatin1String(key) + QLatin1Char('=') + text);
        }
        EXPECT_EQ(errors, c.errors);
    }

    form.reset();
    form.set(QStringLiteral("type"), QStringLiteral("ККТ принтер"));
    // The choice lists registers by name, but the settings get the uuid of the one chosen.
    EXPECT_EQ(form.item(QStringLiteral("kkt_uuid"))->options(), QStringList{QStringLiteral("Касса 1")});
    form.set(QStringLiteral("kkt_uuid"), QStringLiteral("Касса 1"));
    EXPECT_TRUE(form.validate());
    EXPECT_EQ(form.toJson().value(QStringLiteral("kkt_uuid")).toString(), QStringLiteral("kkt-uuid"));
}

// The printer's host and port as typed: a bad value marks its field with
// the reason and the form is refused.
TEST(PrinterForm, HostAndPortAreCheckedAsTyped)
{
    TestPrintSettings form(nullptr);
    // An empty error text means that the field is accepted. A name such as printer.local passes as
    // a host and so does an IPv6 address, but four numbers with one out of range are not taken for
    // a host name. Port 70000 is above the limit of 65535.
    const struct
    {
        const char* type;
        const char* host;
        const char* port;
        const char* hostError;
        const char* portError;
    } cases[] = {
        {"ESC/POS", "127.0.0.1", "9100", "", ""},
        {"ESC/POS", "127.0.0.1", "91a0", "", "число от 1 до 65535"},
        {"ESC/POS", "printer.local", "70000", "", "число от 1 до 65535"},
        {"ZPL", "999.1.1.1", "9100", "Укажите IP адрес или имя хоста", ""},
        {"ZPL", "::1", "9100", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.host + " " + c.port);
        form.reset();
        // The type comes first, because it decides which address and port are on the chosen path.
        form.set(QStringLiteral("type"), QString::fromUtf8(c.type));
        // The visible item is edited, not the first one with the key: for ZPL the first could be
        // that of the ESC/POS branch.
        editAsScreen(form, form.shown(QStringLiteral("ip_address")), QString::fromUtf8(c.host));
        editAsScreen(form, form.shown(QStringLiteral("ip_port")), QString::fromUtf8(c.port));
        // The first character of a text tells whether it is empty, so the form is valid only when
        // neither field expects an error.
        EXPECT_EQ(form.validate(), !*c.hostError && !*c.portError);
        EXPECT_EQ(form.shown(QStringLiteral("ip_address"))->errorText(), QString::fromUtf8(c.hostError));
        EXPECT_EQ(form.shown(QStringLiteral("ip_port"))->errorText(), QString::fromUtf8(c.portError));
    }
}

TEST(PrinterForm, DepartmentSwitchesBecomeTheListOfDepartments)
{
    TestPrintSettings form(nullptr);
    form.reset();
    // Opens the option that holds the department switches. Only department 3 is then turned on, so
    // the list becomes [3].
    form.set(QStringLiteral("for_department"), true);
    form.set(QStringLiteral("for_department_id_3"), true);
    const QJsonObject settings = form.toJson();
    EXPECT_EQ(settings.value(QStringLiteral("dapartment_ids")).toArray(), QJsonArray{3});
    // The single switches exist only in the form; the settings carry them as one list.
    for (const QString& key : settings.keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("for_department_id_"))) << key.toStdString();

    // Loading the printer made from it shows the switches as they were.
    Printing::SPosPrinter printer(settings);
    // The form reads a printer's departments from data, and its uuid, name and type from the
    // printer's own fields, so all four are filled here.
    printer.data = settings;
    printer.uuid = QStringLiteral("p-1");
    printer.name = QStringLiteral("Кухня");
    printer.type = QStringLiteral("pos");
    // Puts the form back to its defaults first, so the switch found on below can only come from
    // the load.
    form.reset();
    form.load(&printer);
    EXPECT_TRUE(form.item(QStringLiteral("for_department_id_3"))->value().toBool());
    EXPECT_FALSE(form.item(QStringLiteral("for_department_id_5"))->value().toBool());
    EXPECT_EQ(form.item(QStringLiteral("uuid"))->value().toString(), QStringLiteral("p-1"));
    EXPECT_EQ(form.item(QStringLiteral("type"))->value().toString(), QStringLiteral("ESC/POS"));
    // The switch is also a visible row, which shows that the load has turned on printing for
    // departments as well.
    EXPECT_TRUE(form.rowKeys().contains(QStringLiteral("for_department_id_3")));
}

TEST(PrinterForm, LoadingAZplPrinterSetsEveryItemOfAKeyAndResetLeavesItsBranch)
{
    TestPrintSettings form(nullptr);
    Printing::SPosPrinter zpl({});
    zpl.type = QStringLiteral("zpl");
    zpl.name = QStringLiteral("Этикетки");
    // A key the form does not have is passed over without disturbing the load.
    zpl.data = {{QStringLiteral("ip_address"), QStringLiteral("10.0.0.9")},
                {QStringLiteral("ip_port"), 9101},
                {QStringLiteral("tape_type"), QStringLiteral("continuous")},
                {QStringLiteral("unknown_key"), 1}};
    form.load(&zpl);
    EXPECT_EQ(form.toJson().value(QStringLiteral("type")).toString(), QStringLiteral("zpl"));
    EXPECT_EQ(form.toJson().value(QStringLiteral("ip_port")).toInt(), 9101);
    // The stored value continuous is turned back into the label of its option.
    EXPECT_EQ(form.item(QStringLiteral("tape_type"))->value().toString(), QStringLiteral("Непрерывная лента"));
    // A continuous tape has no height, so that field is not on the chosen path and stays out of
    // the settings.
    EXPECT_FALSE(form.toJson().contains(QStringLiteral("tape_height")));
    form.reset();
    KktPrintingShared::AMenu copy = form.settings();
    QStringList addresses;
    // The items come in the order of the tree, the ESC/POS one before the ZPL one. The load wrote
    // its address into both, while the reset restored only the branch it returned to.
    for (AMenuItem* address : copy.findAllByKey(QStringLiteral("ip_address")))
        addresses.append(address->value().toString());
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("192.168.1.87"), QStringLiteral("10.0.0.9")}))
        << "the ESC/POS address is reset, the ZPL one kept";
}
