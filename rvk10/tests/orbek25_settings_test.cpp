// The settings tables of the protocol 2.x device: raw field access and its conversions, the
// retry in the programming mode, the numbered settings and their value codec, and the
// cliche line codec; against a scripted register and against the emulator's 2.x mode.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/exception.h"

using Rvk10::FiscalPrinter::Orbek::Orbek25SettingDescriptor;
using Rvk10::Utils::CmdBuf;
using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

Bytes bytesOf(const CmdBuf &buffer)
{
    return buffer.buffer();
}

// Table 2, row 1, field 87 (7 57h).
Params &address(Params &params)
{
    return params.integer(LIBRVK_PARAM_TABLE, 2).integer(LIBRVK_PARAM_ROW, 1).integer(LIBRVK_PARAM_FIELD, 87);
}

std::vector<Bytes> writesOf(DeviceBench &bench)
{
    std::vector<Bytes> writes;
    for (const Bytes &command : bench.commands())
        if (!command.empty() && command[0] == 0x50)
            writes.push_back(command);
    return writes;
}

// The write of table 2, row 1, field 87 with these bytes; none for nullptr.
std::vector<Bytes> expectedWrites(const char *written)
{
    if (!written)
        return {};
    return {hex((std::string("50 02 00 01 57 ") + written).c_str())};
}

struct RawReadCase {
    int fieldType;  // -1: none given
    const char *field;
    const wchar_t *text;  // nullptr: no output
};

TEST(Orbek25Settings, RawReadsConvertTheFieldByItsType)
{
    const RawReadCase cases[] = {
        {1, "01 02", L"258"},
        {2, "01 02", L"102"},
        {3, "41 42 20", L"AB "},
        {4, "41 42", L"AB"},
        {7, "01 02", nullptr},
    };
    for (const RawReadCase &c : cases) {
        SCOPED_TRACE(c.fieldType);
        DeviceBench bench;
        bench.on("46 02 00 01 57", {(std::string("55 00 ") + c.field).c_str()});
        Params params;
        address(params).integer(LIBRVK_PARAM_FIELD_TYPE, static_cast<std::uint32_t>(c.fieldType));
        Outputs output;
        bench.device->readSettingRaw(params.list, output, Rvk10::Utils::Properties());
        if (!c.text) {
            EXPECT_TRUE(output.empty());
            continue;
        }
        ASSERT_EQ(1u, output.size());
        EXPECT_EQ(c.text, output.getLast(LIBRVK_PARAM_FIELD_VALUE)->asString());
    }
    DeviceBench bench;
    bench.on("46 02 00 01 57", {"55 00 00 1A 2B"});
    Params params;
    Outputs output;
    bench.device->readSettingRaw(address(params).list, output, Rvk10::Utils::Properties());
    EXPECT_EQ(hex("00 1A 2B"), bytesOf(output.getLast(LIBRVK_PARAM_FIELD_VALUE)->asArray())) << "no type: the bytes";
    EXPECT_EQ(std::vector<Bytes>{hex("46 02 00 01 57")}, bench.commands());
}

struct RawWriteCase {
    const char *name;
    int fieldType;
    const char *bytes;      // a byte-array value, or
    const wchar_t *text;    // a text value
    const char *current;
    const char *written;    // nullptr: nothing written
};

TEST(Orbek25Settings, RawWritesSendOnlyChangedBytesOfTheFieldsLength)
{
    const RawWriteCase cases[] = {
        {"equal bytes", 0, "01 02 03", nullptr, "01 02 03", nullptr},
        {"a shorter equal beginning", 0, "01", nullptr, "01 02", nullptr},
        {"an empty array", 0, "", nullptr, "01", nullptr},
        {"other bytes, whatever their count", 0, "05", nullptr, "01 02", "05"},
        {"binary", 1, nullptr, L"258", "00 00 00", "00 01 02"},
        {"binary, not a number", 1, nullptr, L"12a", "00 01", "00 00"},
        {"binary, high bytes dropped", 1, nullptr, L"65793", "00 00", "01 01"},
        {"packed decimal", 2, nullptr, L"102", "00 00", "01 02"},
        {"text cut to the field", 3, nullptr, L"ABCDEF", "20 20 20 20", "41 42 43 44"},
        {"text padded with blanks", 3, nullptr, L"AB", "00 00 00 00", "41 42 20 20"},
        {"null-terminated text padded with zeros", 4, nullptr, L"AB", "20 20 20", "41 42 00"},
        {"an unknown type writes nothing", 9, nullptr, L"AB", "20 20 20", nullptr},
    };
    for (const RawWriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        bench.on("46 02 00 01 57", {(std::string("55 00 ") + c.current).c_str()});
        Params params;
        address(params).integer(LIBRVK_PARAM_FIELD_TYPE, static_cast<std::uint32_t>(c.fieldType));
        if (c.bytes)
            params.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_FIELD_VALUE, CmdBuf(hex(c.bytes))));
        else
            params.text(LIBRVK_PARAM_FIELD_VALUE, c.text);
        Outputs output;
        bench.device->writeSettingRaw(params.list, output, Rvk10::Utils::Properties());
        EXPECT_EQ(expectedWrites(c.written), writesOf(bench));
    }
}

TEST(Orbek25Settings, RequiredRawParametersAreCheckedInOrderBeforeAnythingIsSent)
{
    struct Case {
        std::vector<int> given;
        const wchar_t *missing;
    };
    const Case cases[] = {
        {{LIBRVK_PARAM_ROW}, L"LIBRVK_PARAM_TABLE"},
        {{LIBRVK_PARAM_TABLE, LIBRVK_PARAM_FIELD}, L"LIBRVK_PARAM_ROW"},
        {{LIBRVK_PARAM_TABLE, LIBRVK_PARAM_ROW}, L"LIBRVK_PARAM_FIELD"},
        {{LIBRVK_PARAM_TABLE, LIBRVK_PARAM_ROW, LIBRVK_PARAM_FIELD}, L"LIBRVK_PARAM_FIELD_VALUE"},
    };
    for (const Case &c : cases) {
        DeviceBench bench;
        Params params;
        for (int id : c.given)
            params.integer(id, 1);
        Outputs output;
        try {
            bench.device->writeSettingRaw(params.list, output, Rvk10::Utils::Properties());
            ADD_FAILURE() << "no error";
        } catch (const Rvk10::Utils::Exception &e) {
            EXPECT_EQ(LIBRVK_ERROR_NO_REQUIRED_PARAM, e.code());
            EXPECT_NE(std::wstring::npos, e.description().find(c.missing)) << std::string(e.description().begin(), e.description().end());
        }
        EXPECT_TRUE(bench.commands().empty());
    }
}

TEST(Orbek25Settings, AFieldRefusedInTheCurrentModeIsAskedOnceMoreInTheProgrammingMode)
{
    {
        DeviceBench bench;
        bench.on("46 02 00 01 57", {"55 66", "55 00 AB"});
        bench.on("45", {"55 01 00", "55 01 00", "55 04 00"});
        EXPECT_EQ(hex("AB"), bytesOf(bench.device->doReadSettingAuto(2, 1, 87)));
        const std::vector<Bytes> expected{hex("46 02 00 01 57"), hex("45"), hex("45"), hex("48"), hex("56 04 00 00 00 30"),
                                          hex("46 02 00 01 57")};
        EXPECT_EQ(expected, bench.commands());
    }
    {
        DeviceBench bench;
        bench.on("50 02 00 01 57 01", {"55 66"});
        bench.on("45", {"55 01 00"});
        EXPECT_EQ(LIBRVK_ERROR_INVALID_MODE, errorOf([&] { bench.device->doWriteSettingAuto(2, 1, 87, CmdBuf(hex("01"))); }));
        EXPECT_EQ(2u, writesOf(bench).size()) << "one retry only";
    }
    {
        DeviceBench bench;
        bench.on("46 02 00 01 57", {"55 91"});
        EXPECT_NE(0, errorOf([&] { bench.device->doReadSettingAuto(2, 1, 87); }));
        EXPECT_EQ(std::vector<Bytes>{hex("46 02 00 01 57")}, bench.commands()) << "other errors are not retried";
    }
}

TEST(Orbek25Settings, NumberedSettingsAreNotSupportedWithoutDescriptors)
{
    DeviceBench bench;
    Params params;
    params.integer(LIBRVK_PARAM_SETTING_ID, 62).integer(LIBRVK_PARAM_SETTING_VALUE, 1);
    Outputs output;
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->readDeviceSetting(params.list, output, {}); }));
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->writeDeviceSetting(params.list, output, {}); }));
    Params noValue;
    noValue.integer(LIBRVK_PARAM_SETTING_ID, 62);
    EXPECT_EQ(LIBRVK_ERROR_NO_REQUIRED_PARAM, errorOf([&] { bench.device->writeDeviceSetting(noValue.list, output, {}); }));
    EXPECT_EQ(LIBRVK_ERROR_NO_REQUIRED_PARAM, errorOf([&] { bench.device->readDeviceSetting(Rvk10::Utils::Properties(), output, {}); }));
    bench.device->enableAutoCliche();
    bench.device->disableAutoCliche();
    EXPECT_TRUE(bench.commands().empty());
}

const Orbek25SettingDescriptor::Translation SPEEDS[] = {{0, 1, L"slow"}, {1, 7, L"fast"}, {-1, 0, nullptr}};

// One descriptor per codec, all at table 2, row 1, field 87.
Orbek25SettingDescriptor descriptor(int type, int first = 0, int last = 0, const Orbek25SettingDescriptor::Translation *list = nullptr)
{
    return {100, L"test", "2:1:87", type, first, last, "int", list};
}

struct CodecCase {
    const char *name;
    Orbek25SettingDescriptor d;
    const char *current;
    const wchar_t *read;    // the value read, as text
    std::uint32_t write;    // an integer to write, or
    const wchar_t *writeText;
    const char *written;    // nullptr: nothing written
    int error = 0;
};

TEST(Orbek25Settings, TheValueCodecOfNumberedSettings)
{
    const CodecCase cases[] = {
        {"byte", descriptor(0), "05", L"5", 200, nullptr, "C8"},
        {"byte above 255", descriptor(0), "05", L"5", 256, nullptr, nullptr, LIBRVK_ERROR_INVALID_SETTING_VALUE},
        {"packed byte", descriptor(2), "42", L"42", 99, nullptr, "99"},
        {"packed byte above 99", descriptor(17), "42", L"42", 100, nullptr, nullptr, LIBRVK_ERROR_INVALID_SETTING_VALUE},
        {"bits 1-2", descriptor(3, 1, 2), "F9", L"0", 3, nullptr, "FF"},
        {"bits 1-2 refuse 4", descriptor(3, 1, 2), "F9", L"0", 4, nullptr, nullptr, LIBRVK_ERROR_INVALID_SETTING_VALUE},
        {"bit 4", descriptor(3, 4, 4), "10", L"1", 0, nullptr, "00"},
        {"four digits", descriptor(4), "12 34", L"1234", 9999, nullptr, "99 99"},
        {"stored text", descriptor(5), "41 42 20 20", L"AB", 0, L"XY", "58 59 20 20"},
        {"packed text of 8 digits", descriptor(8), "00 00 12 34", L"00001234", 0, L"12345678", "12 34 56 78"},
        {"tens", descriptor(9), "05", L"50", 990, nullptr, "63"},
        {"tens above 990", descriptor(9), "05", L"50", 1000, nullptr, nullptr, LIBRVK_ERROR_INVALID_SETTING_VALUE},
        {"address", descriptor(10), "7F 00 00 01", L"127.0.0.1", 0, L"127.0.0.2", "7F 00 00 02"},
        {"address not valid", descriptor(10), "7F 00 00 01", L"127.0.0.1", 0, L"127.0.0", nullptr, LIBRVK_ERROR_INVALID_SETTING_VALUE},
        {"packed integer", descriptor(11), "00 00 12 34", L"1234", 99999999, nullptr, "99 99 99 99"},
        {"big-endian integer", descriptor(12), "00 01 00 00", L"65536", 1, nullptr, "00 00 00 01"},
        {"zero-padded text", descriptor(14), "41 42 00 00", L"AB", 0, L"C", "43 00 00 00"},
        {"cliche picture", descriptor(15), "FD 03 00 78", L"\u00B63,120\u00B6", 0, L"\u00B63,120\u00B6", "0A 03 00 78"},
        {"two bytes", descriptor(19), "01 00", L"256", 65025, nullptr, "FE 01"},
        {"two bytes above 65025", descriptor(19), "01 00", L"256", 65026, nullptr, nullptr, LIBRVK_ERROR_INVALID_SETTING_VALUE},
        {"unchanged value writes nothing", descriptor(0), "05", L"5", 5, nullptr, nullptr},
        {"translated", descriptor(0, 0, 0, SPEEDS), "07", L"1", 0, nullptr, "01"},
    };
    for (const CodecCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        const Orbek25SettingDescriptor table[] = {c.d, {-1, nullptr, nullptr, 0, 0, 0, nullptr, nullptr}};
        bench.device->convertParameters(table);
        bench.on("46 02 00 01 57", {(std::string("55 00 ") + c.current).c_str()});
        bench.on("90 03", {"55 00 19 00 64"});
        Rvk10::Utils::Properties read = bench.device->doReadSettingHigh(100);
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(c.read, read.getLast(LIBRVK_PARAM_SETTING_VALUE)->asString());
        read.reset();
        Params value;
        if (c.writeText)
            value.text(LIBRVK_PARAM_SETTING_VALUE, c.writeText);
        else
            value.integer(LIBRVK_PARAM_SETTING_VALUE, c.write);
        EXPECT_EQ(c.error, errorOf([&] { bench.device->doWriteSettingHigh(100, *value.list.getLast(LIBRVK_PARAM_SETTING_VALUE)); }));
        EXPECT_EQ(expectedWrites(c.written), writesOf(bench));
    }
}

TEST(Orbek25Settings, DatesAndSettingsWithoutAReader)
{
    DeviceBench bench;
    const Orbek25SettingDescriptor table[] = {{1, L"date", "2:1:87", 6, 0, 0, "date", nullptr},
                                              {2, L"big", "2:1:87", 20, 0, 0, "int", nullptr},
                                              {-1, nullptr, nullptr, 0, 0, 0, nullptr, nullptr}};
    bench.device->convertParameters(table);
    bench.on("46 02 00 01 57", {"55 00 31 12 26 00 00 00"});
    Rvk10::Utils::Properties read = bench.device->doReadSettingHigh(1);
    EXPECT_EQ(1798675200, read.getLast(LIBRVK_PARAM_SETTING_VALUE)->asTime_t()) << "31.12.2026 00:00 UTC";
    read.reset();
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->doReadSettingHigh(2); }));
    const Rvk10::Utils::DateTimeProperty date(LIBRVK_PARAM_SETTING_VALUE, 1767225600);  // 1.1.2026
    bench.device->doWriteSettingHigh(1, date);
    const Rvk10::Utils::IntegerProperty big(LIBRVK_PARAM_SETTING_VALUE, 4000000000u);
    bench.device->doWriteSettingHigh(2, big);
    const std::vector<Bytes> expected{hex("50 02 00 01 57 01 01 26 00 00 00"), hex("50 02 00 01 57 00 40 00 00 00 00")};
    EXPECT_EQ(expected, writesOf(bench));
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->doWriteSettingHigh(3, big); }));
    EXPECT_NO_THROW(bench.device->doWriteSettingHighIfCan(3, big));
}

struct ClicheCase {
    const char *name;
    const wchar_t *text;
    const char *bytes;  // written
    int error = 0;
};

TEST(Orbek25Settings, ClicheLinesAreWrittenInTheRegistersForm)
{
    const ClicheCase cases[] = {
        {"picture", L"\u00B63,120\u00B6", "0A 03 00 78"},
        {"picture in the centre", L"\u00B62,center\u00B6", "0A 02 00 BC"},
        {"picture on the right", L"\u00B62,right\u00B6", "0A 02 01 78"},
        {"picture on the left", L"\u00B62,left\u00B6", "0A 02 00 00"},
        {"double width", L"\u00BBAB", "09 41 42"},
        {"a lone mark is text", L"A\u00B6", nullptr},
        {"no offset", L"\u00B63\u00B6", nullptr, LIBRVK_ERROR_INVALID_CLICHE_FORMAT},
        {"three parts", L"\u00B63,1,2\u00B6", nullptr, LIBRVK_ERROR_INVALID_CLICHE_FORMAT},
        {"picture not a number", L"\u00B6x,0\u00B6", nullptr, LIBRVK_ERROR_INVALID_CLICHE_FORMAT},
        {"unknown place", L"\u00B62,top\u00B6", nullptr, LIBRVK_ERROR_INVALID_CLICHE_FORMAT},
    };
    for (const ClicheCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        bench.on("91 18 00 00", {"55 00 48 05 76"});
        bench.on("90 02", {"55 00 19 00 64"});  // 25 bytes a line: 200 dots
        bench.device->updateReceiptLineLength();
        CmdBuf line;
        EXPECT_EQ(c.error, errorOf([&] { line = bench.device->prepareClicheLine(c.text); }));
        if (c.bytes) {
            EXPECT_EQ(hex(c.bytes), bytesOf(line));
        } else if (!c.error) {
            EXPECT_EQ(CmdBuf::fromString(c.text, Rvk10::Utils::Encodings::P2_TEXT), line);
        }
    }
    DeviceBench failing;
    failing.on("90 02", {"55 6F"});
    EXPECT_EQ(hex("0A 02 00 00"), bytesOf(failing.device->prepareClicheLine(L"\u00B62,center\u00B6"))) << "no width: offset 0";
}

TEST(Orbek25Settings, StoredClicheLinesAreRead)
{
    DeviceBench bench;
    EXPECT_EQ(L"\u00B63,120\u00B6", bench.device->parseClicheLine(CmdBuf(hex("20 FD 03 00 78"))));
    EXPECT_EQ(L"\u00BBAB", bench.device->parseClicheLine(CmdBuf(hex("FE 41 42"))));
    EXPECT_EQ(LIBRVK_ERROR_INTERNAL, errorOf([&] { bench.device->parseClicheLine(CmdBuf(hex("FD 03 00"))); }));
}

TEST(Orbek25Settings, OperatorLoginResetAndCommit)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, const wchar_t *>> tags;
        const char *refused;  // a command the register refuses with 6Ch
        std::vector<Bytes> commands;
        int error;
    };
    const Case cases[] = {
        {"name and tax number", {{1021, L"AB"}, {1203, L"123456789012"}}, nullptr,
         {hex("E8 01 01 00 FD 03 02 00 41 42"), hex("E8 01 01 00 B3 04 0C 00 31 32 33 34 35 36 37 38 39 30 31 32")}, 0},
        {"tax number only", {{1203, L"123456789012"}}, nullptr, {}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"tax number refused", {{1021, L"AB"}, {1203, L"123456789012"}}, "E8 01 01 00 B3 04 0C 00 31 32 33 34 35 36 37 38 39 30 31 32",
         {hex("E8 01 01 00 FD 03 02 00 41 42"), hex("E8 01 01 00 B3 04 0C 00 31 32 33 34 35 36 37 38 39 30 31 32")}, LIBRVK_ERROR_OPERATOR_LOGIN},
        {"name refused", {{1021, L"AB"}}, "E8 01 01 00 FD 03 02 00 41 42", {hex("E8 01 01 00 FD 03 02 00 41 42")},
         LIBRVK_ERROR_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        if (c.refused)
            bench.on(c.refused, {"55 6C"});
        Params params;
        for (const auto &tag : c.tags)
            params.text(tag.first, tag.second);
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->operatorLogin(params.list, output, {}); }));
        EXPECT_EQ(c.commands, bench.commands());
    }
    DeviceBench bench;
    Outputs output;
    bench.device->commitSettings({}, output, {});
    bench.device->resetSettings({}, output, {});
    const std::vector<Bytes> expected{hex("48"), hex("48"), hex("6B")};
    EXPECT_EQ(expected, bench.commands());
}

TEST(Orbek25SettingsOnEmulator, RawFieldsAreWrittenInTheProgrammingModeAndReadBack)
{
    P2x::OnEmulator<> on;
    Params line;
    line.integer(LIBRVK_PARAM_TABLE, 6).integer(LIBRVK_PARAM_ROW, 2).integer(LIBRVK_PARAM_FIELD, 1)
        .integer(LIBRVK_PARAM_FIELD_TYPE, 3).text(LIBRVK_PARAM_FIELD_VALUE, L"KITCHEN 2");
    Outputs output;
    on.device->writeSettingRaw(line.list, output, {});
    const std::string field = on.control("table-2x 6 2 1");
    EXPECT_EQ(0u, field.find("4B 49 54 43 48 45 4E 20 32 20 20")) << field;
    Params read;
    read.integer(LIBRVK_PARAM_TABLE, 6).integer(LIBRVK_PARAM_ROW, 2).integer(LIBRVK_PARAM_FIELD, 1).integer(LIBRVK_PARAM_FIELD_TYPE, 3);
    on.device->readSettingRaw(read.list, output, {});
    EXPECT_EQ(std::wstring(L"KITCHEN 2") + std::wstring(39, L' '), output.getLast(LIBRVK_PARAM_FIELD_VALUE)->asString());
    Params mac;
    mac.integer(LIBRVK_PARAM_TABLE, 2).integer(LIBRVK_PARAM_ROW, 1).integer(LIBRVK_PARAM_FIELD, 87);
    Outputs macOutput;
    on.device->readSettingRaw(mac.list, macOutput, {});
    EXPECT_EQ(hex("00 1A 2B 3C 4D 5E"), bytesOf(macOutput.getLast(LIBRVK_PARAM_FIELD_VALUE)->asArray()));
    on.device->resetSettings({}, output, {});
    EXPECT_EQ(0u, on.control("table-2x 6 2 1").find("54 45 53 54")) << "a reset brings back the register's own";
    Params missing;
    missing.integer(LIBRVK_PARAM_TABLE, 77).integer(LIBRVK_PARAM_ROW, 1).integer(LIBRVK_PARAM_FIELD, 1);
    EXPECT_NE(0, errorOf([&] { on.device->readSettingRaw(missing.list, output, {}); }));
}

}
