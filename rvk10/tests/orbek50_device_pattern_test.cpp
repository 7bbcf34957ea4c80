// The register's template on the device: its settings described for the model's table,
// loaded from the register emulator in blocks and from the copy cached by its hash, its
// settings read by number beside the model's table, and its registers answered by the data
// query (the template's own reading is tested with PatternParameters).
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "scripting/pattern_parameters.h"
#include "utils/encodings.h"
#include "utils/os_utils.h"
#include "utils/tlv.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;
using Rvk10::Scripting::PatternParameters;
using Rvk10::Scripting::PatternRegister;

namespace {

// A template of two settings of the register, three registers and two tags.
const wchar_t *const TEMPLATE = LR"({
  "dateTime": "2026-12-01",
  "id": 7,
  "settings": [
    {"name": "Зал", "description": "Номер зала", "number": 5000, "address": 16400, "group": 1,
     "param": {"type": "int", "ui": "spinbox", "var": {"min": 1, "max": 9}}},
    {"name": "Подача", "number": 5001, "address": 16401, "group": 1,
     "param": {"type": "int", "ui": "list", "var": {"values": [{"key": 1, "value": 7, "description": "Семь"},
                                                                {"key": 0, "value": 5, "description": "Пять"}]}}},
    {"name": "Смена", "number": 5002, "address": 16402, "group": 2, "param": {"type": "date"}},
    {"name": "Флаги", "number": 5003, "address": 16403, "group": 2, "param": {"type": "bit", "bits": [2, 5]}},
    {"name": "Своя", "number": 8, "address": 16404, "group": 1, "param": {"type": "string"}},
    {"description": "без имени"}
  ],
  "registers": [
    {"name": "Чаевые", "description": "Чаевые по типу оплаты", "address": 16384, "number": 200, "type": "double",
     "UISubAddress": [{"number": 0, "type": "payment"}, {"type": "receipt"}]},
    {"name": "Гости", "address": 16640, "number": 201, "type": "int",
     "UISubAddress": [{"number": 1, "type": "receipt"}]},
    {"name": "Сбой", "address": 16656, "number": 202, "type": "color"}
  ],
  "tags": [{"name": "Стол", "description": "Номер стола", "number": 1262}]
})";

std::string utf8(const std::wstring &text)
{
    return Utils::Encodings::to_char(text, Utils::Encodings::UTF8);
}

// A user data cell of the emulator written through the register's script.
void writeCell(Orbek50FiscalPrinter &device, unsigned short code, const std::string &text)
{
    device.doRunUserScript("1001", Utils::TLV(code, Utils::CmdBuf(text.data(), text.size())).encode(), -1);
}

std::wstring outputText(const Utils::Properties &output, int id)
{
    const Utils::Property *value = output.getLast(id);
    return value ? value->asString() : L"(none)";
}

}

TEST(Orbek50Pattern, TemplatedSettingsJoinTheModelTableWhichWins)
{
    PatternParameters pattern;
    ASSERT_TRUE(pattern.loadFromString(TEMPLATE));
    const Orbek50SettingDescriptor list = Orbek50FiscalPrinter::patternSettingDescriptor(*pattern.getSettigs(1));
    EXPECT_EQ(list.address, "user:16401");
    EXPECT_EQ(list.valueType, 1);
    ASSERT_EQ(list.values.size(), 2u);
    // In key order: the position is the driver's value, the key's value the device's.
    EXPECT_EQ(list.values[0].driver, 0);
    EXPECT_EQ(list.values[0].device, 5);
    EXPECT_EQ(list.values[1].driver, 1);
    EXPECT_EQ(list.values[1].device, 7);
    EXPECT_EQ(list.values[1].name, L"Семь");
    const Orbek50SettingDescriptor bits = Orbek50FiscalPrinter::patternSettingDescriptor(*pattern.getSettigs(3));
    EXPECT_EQ(bits.valueType, 3);
    EXPECT_EQ(bits.bitFirst, 2);
    EXPECT_EQ(bits.bitLast, 5);
    EXPECT_EQ(Orbek50FiscalPrinter::patternSettingDescriptor(*pattern.getSettigs(2)).valueType, 6);
}

TEST(Orbek50Pattern, TheRegistersTemplateIsDownloadedCachedAndUsed)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // Without templates the register refuses the download: the model's settings alone.
    EXPECT_EQ(device.pattern().registersCount(), 0u);
    Parameters query;
    query.integer(LIBRVK_PARAM_DATA_TYPE, 200).integer(LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY);
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.queryDeviceData(query.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NOT_SUPPORTED);

    // A template larger than one block, so that it takes several.
    std::wstring text = TEMPLATE;
    text.insert(text.size() - 1, std::wstring(L",\"padding\": \"") + std::wstring(1500, L'x') + L"\"");
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("rvk10-pattern-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file, std::ios::binary) << utf8(text);
    ASSERT_EQ(link.emulator().control("template " + file.string()).substr(0, 2), "OK");
    device.doGetPatternParameters();
    device.mergePatternSettings();
    std::filesystem::remove(file);
    ASSERT_EQ(device.pattern().registersCount(), 3u);

    // The settings screens' layout holds the template's settings in the sections of their
    // groups; the model's user-memory settings, which the template describes itself, leave it.
    const std::string layout = device.getGuiParameters();
    EXPECT_NE(layout.find("\"number\":5000"), std::string::npos) << layout.substr(0, 400);
    EXPECT_NE(layout.find("\"number\":5003"), std::string::npos);
    EXPECT_EQ(layout.find("\"number\":16,"), std::string::npos);

    // Registers by the template's address and sub-addresses, read through the register script.
    writeCell(device, 0x4002, "12.50");   // payment code 2 (electronically) in slot 0
    writeCell(device, 0x4130, "3");       // receipt code 3 (buy return) in slot 1
    EXPECT_EQ(errorOf([&] { device.queryDeviceData(query.list, output, Utils::Properties()); }), 0);
    const Utils::Property *tips = output.getLast(LIBRVK_PARAM_SCRIPT_RESULT);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->type(), Utils::Property::Double);
    EXPECT_EQ(tips->asDouble(), 12.5);
    output.reset();
    struct Case {
        unsigned type;
        int receiptType;  // -1: not given
        int error;
        std::wstring value;
    };
    const Case cases[] = {
        {201, LIBRVK_RT_BUY_RETURN, 0, L"3"},
        {201, -1, LIBRVK_ERROR_NO_REQUIRED_PARAM, L"(none)"},
        {201, LIBRVK_RT_SELL_CORRECTION, LIBRVK_ERROR_INVALID_RECEIPT_TYPE, L"(none)"},
        {202, -1, LIBRVK_ERROR_UNSUPPORTED_CAST, L"(none)"},
        {203, -1, LIBRVK_ERROR_NOT_SUPPORTED, L"(none)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Parameters input;
        input.integer(LIBRVK_PARAM_DATA_TYPE, c.type);
        if (c.receiptType >= 0)
            input.integer(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<unsigned>(c.receiptType));
        EXPECT_EQ(errorOf([&] { device.queryDeviceData(input.list, output, Utils::Properties()); }), c.error);
        EXPECT_EQ(outputText(output, LIBRVK_PARAM_SCRIPT_RESULT), c.value);
        output.reset();
    }
    Parameters descriptions;
    descriptions.integer(LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_PATTERN_PARAMETERS);
    EXPECT_EQ(errorOf([&] { device.queryDeviceData(descriptions.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(outputText(output, LIBRVK_PARAM_PATTERN_TAGS),
              L"[{\"description\":\"Номер стола\",\"name\":\"Стол\",\"number\":1262}]");
    EXPECT_NE(outputText(output, LIBRVK_PARAM_PATTERN_REGISTERS).find(L"\"description\":\"Чаевые по типу оплаты\""),
              std::wstring::npos);
    EXPECT_NE(outputText(output, LIBRVK_PARAM_PATTERN_SETTINGS).find(L"\"name\":\"Флаги\""), std::wstring::npos);
    output.reset();

    // Templated settings by number; a number the model's table holds stays the table's.
    putRows(link, {"system 2941 - 3030 55;3;"});
    writeCell(device, 16400, "4");
    writeCell(device, 16401, "7");
    writeCell(device, 16403, "180");
    const std::pair<unsigned, std::wstring> settings[] = {{5000, L"4"}, {5001, L"1"}, {5003, L"13"}, {8, L"55"}};
    for (const auto &[number, value] : settings) {
        SCOPED_TRACE(number);
        Parameters input;
        input.integer(LIBRVK_PARAM_SETTING_ID, number);
        EXPECT_EQ(errorOf([&] { device.readDeviceSetting(input.list, output, Utils::Properties()); }), 0);
        EXPECT_EQ(outputText(output, LIBRVK_PARAM_SETTING_VALUE), value);
        output.reset();
    }

    // The copy cached under the templates' hash is read before any download.
    const std::filesystem::path folder = Utils::OSUtils::scriptsParamsDirectory().str();
    std::filesystem::path cached;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        cached = entry.path();
    ASSERT_FALSE(cached.empty());
    EXPECT_EQ(cached.filename().string().find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(cached.filename().string().size(), 16u);
    std::ofstream(cached, std::ios::binary | std::ios::trunc)
        << "{\"registers\": [{\"name\": \"c\", \"address\": 1, \"number\": 300, \"type\": \"int\"}]}";
    device.doGetPatternParameters();
    ASSERT_EQ(device.pattern().registersCount(), 1u);
    PatternRegister fromCache;
    EXPECT_TRUE(device.pattern().getRegisterByNumber(300, fromCache));
    // A damaged copy is downloaded again and written anew.
    std::ofstream(cached, std::ios::binary | std::ios::trunc) << "{\"registers\": [{\"name\": 5}";
    device.doGetPatternParameters();
    EXPECT_EQ(device.pattern().registersCount(), 3u);
    EXPECT_FALSE(device.pattern().getRegisterByNumber(300, fromCache));
    PatternParameters rewritten;
    EXPECT_TRUE(rewritten.loadFromFile(cached.string()));
    EXPECT_EQ(rewritten.registersCount(), 3u);
    std::filesystem::remove(cached);
}
