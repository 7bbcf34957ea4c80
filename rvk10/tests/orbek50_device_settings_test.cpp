// Device settings by number (where each lives, how its value text converts), the cliche
// lines read from the device's markup, the registration parameters with their cache and
// whether the register can merge positions on the printed receipt.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <json/value.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "p50_device_test_support.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_cliche_markup.h"
#include "protocol50/orbek50_settings_catalogue.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

Orbek50SettingDescriptor descriptor(int type, int first = -1, int last = -1, const std::wstring &values = L"")
{
    Orbek50SettingDescriptor d;
    d.number = 1;
    d.address = "0:41:65:97:0";
    d.valueType = type;
    d.bitFirst = first;
    d.bitLast = last;
    d.values = Orbek50SettingTable::parseValues(values);
    return d;
}

// The setting read through the driver method: its value as text with its kind, or the error.
struct Read {
    int error = 0;
    int kind = -1;
    std::wstring text;
};

Read readSetting(Orbek50FiscalPrinter &device, unsigned number)
{
    Utils::Properties input;
    input.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_ID, number));
    Utils::Properties output;
    Read read;
    read.error = errorOf([&] { device.readDeviceSetting(input, output, Utils::Properties()); });
    if (const Utils::Property *value = output.getLast(LIBRVK_PARAM_SETTING_VALUE)) {
        read.kind = value->type();
        read.text = value->asString();
    }
    input.reset();
    output.reset();
    return read;
}

}

TEST(Orbek50Settings, ValueTextsConvertByTheirType)
{
    struct Case {
        Orbek50SettingDescriptor descriptor;
        std::wstring text;
        int kind;   // a Utils::Property type, or -1 for an error
        std::wstring value;
    };
    const Case cases[] = {
        {descriptor(1), L"42", Utils::Property::Integer, L"42"},
        {descriptor(1), L"  42", Utils::Property::Integer, L"42"},
        {descriptor(1), L"4x", Utils::Property::Integer, L"0"},
        {descriptor(1), L"-5", Utils::Property::Double, L"-5"},
        {descriptor(3, 2, 5), L"180", Utils::Property::Integer, L"13"},   // 0xB4, bits 2..5
        {descriptor(3, 5, 2), L"180", Utils::Property::Integer, L"0"},
        {descriptor(5), L"  a b  ", Utils::Property::String, L"a b"},
        {descriptor(18), L" 10.0.0.1 ", Utils::Property::String, L"10.0.0.1"},
        {descriptor(15), L" a ", Utils::Property::String, L" a "},
        // the three low bytes 10, 11, 12 come back as 12, 11, 10
        {descriptor(22), std::to_wstring(0x0C0B0A), Utils::Property::Integer, std::to_wstring(0x0A0B0C)},
        {descriptor(22), std::to_wstring(0x7F0C0B0A), Utils::Property::Integer, std::to_wstring(0x7F0A0B0C)},
        {descriptor(23), L"1230", Utils::Property::String, L"12:30"},
        {descriptor(23), L"1", Utils::Property::String, L"1"},
        // the device value 2 is the driver value 7
        {descriptor(1, -1, -1, L"7>2:Seven|1:One"), L"2", Utils::Property::Integer, L"7"},
        {descriptor(1, -1, -1, L"7>2:Seven|1:One"), L"3", Utils::Property::Integer, L"3"},
        {descriptor(3, 0, 0, L"0>1:Off|1>0:On"), L"6", Utils::Property::Integer, L"1"},
        {descriptor(99), L"1", -1, L""},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Utils::Property> value;
        const int error = errorOf([&] { value.reset(Orbek50FiscalPrinter::settingValue(c.descriptor, c.text)); });
        if (c.kind < 0) {
            EXPECT_EQ(error, LIBRVK_ERROR_NOT_SUPPORTED) << c.descriptor.valueType;
            continue;
        }
        ASSERT_TRUE(value) << c.descriptor.valueType;
        EXPECT_EQ(value->id(), LIBRVK_PARAM_SETTING_VALUE);
        EXPECT_EQ(value->type(), c.kind) << c.descriptor.valueType;
        if (c.kind == Utils::Property::Double)
            EXPECT_DOUBLE_EQ(value->asDouble(), std::stod(c.value));
        else
            EXPECT_EQ(value->asString(), c.value) << c.descriptor.valueType;
    }
}

TEST(Orbek50Settings, SettingsScriptValuesBecomeSettingValuesByTheirKind)
{
    Json::Value buffer;
    buffer["__type"] = "buffer";
    buffer["__array"] = "AQL/";
    Json::Value object;
    object["__type"] = "other";
    Json::Value list(Json::arrayValue);
    list.append(1);
    struct Case {
        Json::Value value;
        int error;
        int kind;
        std::wstring text;
    };
    const Case cases[] = {
        {Json::Value(7), 0, Utils::Property::Integer, L"7"},
        {Json::Value(7u), 0, Utils::Property::Integer, L"7"},
        {Json::Value(-7), 0, Utils::Property::Double, L"-7"},
        {Json::Value(2.5), 0, Utils::Property::Double, L"2.5"},
        {Json::Value("зал"), 0, Utils::Property::String, L"зал"},
        {Json::Value(true), 0, Utils::Property::Bool, L"1"},
        {buffer, 0, Utils::Property::ByteArray, L"01 02 FF"},
        {object, 0, Utils::Property::String, L"{\"__type\":\"other\"}"},
        {list, 0, Utils::Property::String, L"[1]"},
        {Json::Value(), LIBRVK_ERROR_NOT_SUPPORTED, -1, L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStyledString());
        Utils::Properties output;
        EXPECT_EQ(errorOf([&] { output.push_back(Orbek50FiscalPrinter::scriptSettingValue(c.value)); }), c.error);
        const Utils::Property *value = output.getLast(LIBRVK_PARAM_SETTING_VALUE);
        if (c.kind < 0) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type(), c.kind);
        EXPECT_EQ(value->asString(), c.text);
        output.reset();
    }
}

TEST(Orbek50Settings, TheFiscalStorageInterfaceNeedsARecentControlUnitOrPlatform)
{
    struct Case {
        int model;
        std::wstring version;
        int platform;
        bool readable;
    };
    const Case cases[] = {
        {62, L"7.3", 0, true},  {63, L"8.0", 0, true},   {62, L"7.2", 0, false}, {62, L"", 0, false},
        {63, L"7.x", 0, false}, {62, L"7.3.1", 0, true}, {61, L"", 49, true},    {61, L"9.9", 48, false},
        {69, L"", 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Orbek50FiscalPrinter::setting380Readable(c.model, c.version, c.platform), c.readable)
            << c.model << " " << std::string(c.version.begin(), c.version.end());
}

TEST(Orbek50Settings, TheModelTablesHoldTheirRows)
{
    const auto model69 = Orbek50SettingTable::forModel(69);
    const auto model77 = Orbek50SettingTable::forModel(77);
    const auto model84 = Orbek50SettingTable::forModel(84);
    EXPECT_EQ(model69.at(8).address, "0:41:65:97:0");
    EXPECT_EQ(model77.count(8), 0u);              // all but 77
    EXPECT_EQ(model69.count(52), 0u);             // mini-POS settings only on 82 and 84
    EXPECT_EQ(model84.at(52).address, "minipos:40:68:100:4");
    EXPECT_EQ(model84.at(50).address, "minipos:40:68:100:0");
    EXPECT_EQ(model69.at(50).address, "user:32773");
    EXPECT_EQ(model69.at(50).values.front().name, L"Не выбрана");
    EXPECT_EQ(model84.at(50).values.front().driver, 1);
    EXPECT_EQ(model69.at(236).values.at(5).driver, 115200);
    EXPECT_EQ(model69.at(236).values.at(5).device, 5);
    EXPECT_TRUE(Orbek50SettingTable::forModel(25).empty());
}

// Every setting a model's settings screen offers can be read and written: it has a place on the
// register (a field of a settings group, a user data cell, the local settings or a cliche line)
// and a value type, and no two settings share a place but for bit fields apart.
TEST(Orbek50Settings, EverySettingOfTheCatalogueHasAPlaceAndAType)
{
    const std::vector<int> types = {1, 3, 5, 10, 15, 18, 22, 23};
    for (const Orbek50SettingsCatalogue::Model &row :
         std::vector<Orbek50SettingsCatalogue::Model>(Orbek50SettingsCatalogue::models,
                                                      Orbek50SettingsCatalogue::models + Orbek50SettingsCatalogue::modelCount)) {
        const auto table = Orbek50SettingTable::forModel(row.model);
        std::map<std::string, std::vector<const Orbek50SettingDescriptor *>> places;
        for (const FiscalPrinter::KKTParameter *p = row.parameters; p->id >= 0; ++p) {
            const auto found = table.find(static_cast<unsigned>(p->id));
            ASSERT_NE(found, table.end()) << "model " << row.model << " setting " << p->id;
            const Orbek50SettingDescriptor &d = found->second;
            EXPECT_NE(std::find(types.begin(), types.end(), d.valueType), types.end()) << p->id;
            const std::vector<std::string> parts = d.addressParts();
            const std::string &kind = parts[0];
            if (kind == "0" || kind == "minipos") {
                ASSERT_EQ(parts.size(), 5u) << p->id;
                const int read = std::stoi(parts[2]);
                EXPECT_TRUE(read >= 'A' && read <= 'H' && std::stoi(parts[3]) == read + 0x20) << p->id;
                EXPECT_LT(std::stoi(parts[4]), 8) << p->id;
                if (kind == "minipos") {
                    EXPECT_TRUE(row.model == 82 || row.model == 84) << p->id;
                }
            } else if (kind == "user" || kind == "cliche") {
                EXPECT_EQ(parts.size(), 2u) << p->id;
            } else {
                EXPECT_EQ(kind, "file") << p->id;
            }
            if (kind != "file")
                places[d.address].push_back(&d);
        }
        for (const auto &[address, held] : places)
            for (std::size_t i = 0; i < held.size(); ++i)
                for (std::size_t j = i + 1; j < held.size(); ++j) {
                    const Orbek50SettingDescriptor &a = *held[i];
                    const Orbek50SettingDescriptor &b = *held[j];
                    const bool apart = a.valueType == 3 && b.valueType == 3 && (a.bitLast < b.bitFirst || b.bitLast < a.bitFirst);
                    EXPECT_TRUE(apart) << "model " << row.model << ": " << a.number << " and " << b.number << " at " << address;
                }
    }
    // The settings kept by the driver itself.
    for (unsigned number : {9u, 65u, 182u, 183u, 253u, 257u, 299u})
        EXPECT_EQ(Orbek50SettingTable::forModel(69).at(number).address, "file") << number;
}

// The data operator's channel: every model keeps the driver's tunnel (5) as 0; models 50 and 89
// keep their own TCP/IP stack as 5, which the driver shows as 6.
TEST(Orbek50Settings, TheChannelOfTheDataOperatorHasTheValuesOfItsModel)
{
    struct Case {
        int model;
        std::vector<std::pair<int, int>> values;  // driver, device
    };
    const Case cases[] = {
        {69, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}}},
        {61, {{1, 1}, {3, 3}, {4, 4}, {5, 0}}},
        {84, {{2, 2}, {3, 3}, {4, 4}, {5, 0}}},
        {78, {{1, 1}, {3, 3}, {5, 0}}},
        {77, {{2, 2}, {5, 0}}},
        {93, {{5, 0}}},
        {50, {{5, 0}, {6, 5}}},
        {89, {{5, 0}, {6, 5}}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<int, int>> values;
        const auto table = Orbek50SettingTable::forModel(c.model);
        for (const auto &value : table.at(276).values)
            values.emplace_back(value.driver, value.device);
        EXPECT_EQ(values, c.values) << c.model;
    }
    // Read from the register: its 5 on model 50 is the driver's 6, not the tunnel.
    Orbek50SettingDescriptor channel = Orbek50SettingTable::forModel(50).at(276);
    std::unique_ptr<Utils::Property> value(Orbek50FiscalPrinter::settingValue(channel, L"5"));
    EXPECT_EQ(value->asInteger(), 6);
}

TEST(Orbek50Settings, ClicheMarkupBecomesLines)
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {L"", {L""}},
        {L"Cafe\\nStreet 1", {L"Cafe", L"Street 1"}},
        {L"Cafe\\n", {L"Cafe", L""}},
        {L"\\acMid\\arEnd", {L"\u21CCMid\u21C9End"}},
        {L"a\\\\b", {L"a\\b"}},
        {L"\\f02x\\l15", {L"\u290A02\u290Ax\u219315\u2193"}},
        {L"\\s-05|\\s=00", {L"-----|"}},
        {L"\\w2AB\\w1C\\zD", {L"\u00BBA\u00BBBCD"}},
        // the alignment before a picture belongs to it; the one after it is taken silently
        {L"\\ac\\p07\\alText", {L"\u00B67,center\u00B6Text"}},
        {L"\\p12", {L"\u00B612,left\u00B6"}},
        // an unknown or cut-short sequence loses only its backslash
        {L"\\qx\\f1", {L"qxf1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Orbek50ClicheMarkup::decode(c.text), c.lines) << std::string(c.text.begin(), c.text.end());
}

// Each source of a setting's value sends its own command; answers are read by the setting's
// type and value list.
TEST(Orbek50Settings, SettingsAreReadFromWhereTheyLive)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "system 2941 - 3030 55;3;",                                 // group 29h, read command 'A'
        "system 2842 - 3030 0;5;",                                  // 236: device 5 is 115200
        "fiscal 5132 1002;\\x07\\x80\\x00\\x00; 3030 6;",           // user cell 32775
        "system 2944 - 3030 \\\\acVelmora\\\\nKitchen\\\\sx03;",    // the cliche
        "system 2943 - 3030 0;0;0;0;0;0;",                          // no field 6
    });
    struct Case {
        unsigned number;
        int error;
        std::wstring value;
    };
    const Case cases[] = {
        {8, 0, L"55"},
        {12, 0, L"3"},
        {236, 0, L"115200"},
        {4, 0, L"1"},     // bit 1 of 6
        {16, 0, L"0"},    // bit 3 of 6
        {46, 0, L"1"},    // bit 0 of 6 is device 0: driver 1
        {285, LIBRVK_ERROR_NOT_SUPPORTED, L""},   // the answer has no field 2
        {9999, LIBRVK_ERROR_NOT_SUPPORTED, L""},  // not in the model's table, and no handle has scripts
        {380, LIBRVK_ERROR_NOT_SUPPORTED, L""},   // not a setting of model 69
    };
    for (const Case &c : cases) {
        const Read read = readSetting(device, c.number);
        EXPECT_EQ(read.error, c.error) << c.number;
        EXPECT_EQ(read.text, c.value) << c.number;
    }
    // The cliche lines by number; past the last line the setting is empty.
    const std::vector<std::wstring> lines = device.loadCliche(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"\u21CCVelmora");
    EXPECT_EQ(lines[1], L"Kitchenxxx");
    // Without the setting number nothing is sent.
    Utils::Properties none;
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.readDeviceSetting(none, output, Utils::Properties()); }),
              LIBRVK_ERROR_NO_REQUIRED_PARAM);
}

TEST(Orbek50Settings, RegistrationParametersAreCachedUntilAReceiptOpens)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "fiscal 3331 - 3030 0000000001012345;7700000000;",
        "fiscal 3332 - 3030 2;",
        // tag 1209 (format version 4) and tag 1062 of registration 2
        "fiscal 3444 \\x02\\xB9\\x04; 3030 \\xB9\\x04\\x01\\x00\\x04;",
        "fiscal 3444 \\x02\\x26\\x04; 3030 \\x26\\x04\\x01\\x00\\x05;",
        // tag 1002 is not in the storage: the registration totals tell it (byte 38, bit 1)
        "fiscal 3444 \\x02\\xEA\\x03; 3438",
        "fiscal 3443 \\x02; 3030 "
        "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
        "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x09\\x02;",
        // tag 1017 is neither in the storage nor in the totals
        "fiscal 3444 \\x02\\xF9\\x03; 3438",
    });
    EXPECT_EQ(device.getRegistrationParam(1037).buffer(),
              Utils::CmdBuf(std::string("0000000001012345").data(), 16).buffer());
    // Both numbers came with one command: the second is answered from the cache.
    ASSERT_EQ(link.emulator().control("answer fiscal 3331 - 4233"), "OK");
    EXPECT_EQ(device.getRegistrationParam(1018).buffer(), Utils::CmdBuf(std::string("7700000000").data(), 10).buffer());
    EXPECT_EQ(device.getRegistrationParam(1209).buffer(), std::vector<unsigned char>{LIBRVK_FFD_1_2});
    EXPECT_EQ(device.getRegistrationParam(1062).buffer(), std::vector<unsigned char>{0x05});
    EXPECT_EQ(device.getRegistrationParam(1002).buffer(), std::vector<unsigned char>{0x01});
    EXPECT_EQ(errorOf([&] { device.getRegistrationParam(1017); }), LIBRVK_ERROR_FN_NO_MORE_DATA);
    // Dropped with the other cached attributes: asked again, the refused command shows.
    device.resetCachedAttrubutes();
    EXPECT_EQ(errorOf([&] { device.getRegistrationParam(1018); }), LIBRVK_ERROR_NOT_SUPPORTED);
}

TEST(Orbek50Settings, MergingNeedsFormat12AnOnlineRegisterAndFirmware512)
{
    struct Case {
        const char *formatRow;
        const char *autonomous;   // tag 1002's value byte
        const char *firmware;     // field 4 of the firmware versions
        const char *debug;        // the debug firmware answer
        bool supported;
        const wchar_t *reason;
    };
    const Case cases[] = {
        {"2;1.05;4;", "\\x00", "5.12.0", "0;0;", true, L""},
        {"2;1.05;4;", "\\x00", "5.11.99", "0;0;", false, L"текущей версией прошивки"},
        {"2;1.05;4;", "\\x00", "5.11.99", "0;1;", true, L""},   // a debug build
        {"2;1.05;4;", "\\x00", "VL-EMU", "0;0;", true, L""},    // unreadable: 0
        {"2;1.05;2;", "\\x00", "5.12.0", "0;0;", false, L"версии ФФД"},
        {"4;", "\\x00", "5.12.0", "0;0;", true, L""},           // a short answer: field 0
        {"2;1.05;4;", "\\x01", "5.12.0", "0;0;", false, L"автономного режима"},
    };
    for (const Case &c : cases) {
        EmulatorDevice link;
        Orbek50FiscalPrinter &device = link.device();
        const std::string rows[] = {
            std::string("fiscal 3334 - 3030 ") + c.formatRow,
            "fiscal 3332 - 3030 1;",
            std::string("fiscal 3444 \\x01\\xEA\\x03; 3030 \\xEA\\x03\\x01\\x00") + c.autonomous + ";",
            std::string("fiscal 3232 - 3030 69;7410;1;0;") + c.firmware + ";0;",
            std::string("fiscal 3234 1; 3030 ") + c.debug,
        };
        for (const std::string &row : rows)
            ASSERT_EQ(link.emulator().control("answer " + row), "OK") << row;
        std::wstring reasons = L"first";
        EXPECT_EQ(device.validateMergePositionsSupport(reasons, false), c.supported) << c.firmware;
        if (c.supported) {
            EXPECT_EQ(reasons, L"first");
        } else {
            EXPECT_EQ(reasons.rfind(L"first\n", 0), 0u);
            EXPECT_NE(reasons.find(c.reason), std::wstring::npos) << c.firmware;
        }
    }
}
