// Device settings written by number into the emulated register (a settings group field, a bit
// of a user data cell, a translated list value, a text), made permanent and reset; the settings
// the driver keeps in its own JSON file, and a file that does not parse kept aside.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <json/value.h>

#include "full_disk.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/os_utils.h"
#include "utils/string_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Writes one setting through the driver method: the driver error, or 0.
int writeSetting(Orbek50FiscalPrinter &device, unsigned number, Utils::Property *value)
{
    Parameters input;
    input.integer(LIBRVK_PARAM_SETTING_ID, number);
    if (value)
        input.list.push_back(value);
    Utils::Properties output;
    return errorOf([&] { device.writeDeviceSetting(input.list, output, Utils::Properties()); });
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct WriteCase {
    const char *name;
    unsigned number;
    std::function<Utils::Property *()> value;
    int error;
    const char *control;    // the emulator's control command that shows the value
    std::string expected;   // its answer
};

Utils::Property *integer(std::uint32_t value)
{
    return new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, value);
}

Utils::Property *text(const std::wstring &value)
{
    return new Utils::StringProperty(LIBRVK_PARAM_SETTING_VALUE, value);
}

}

TEST(Orbek50SettingsWrite, ValuesGoWhereTheyLive)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    const std::string zeroByte("OK \0", 4);
    const std::vector<WriteCase> cases = {
        {"a group field", 8, [] { return integer(55); }, 0, "setting 8", "OK 55"},
        {"the next field of the group keeps its value", 12, [] { return integer(3); }, 0, "setting 8", "OK 55"},
        // cell 32775 holds bits 0 (46, translated), 1 (4) and 3 (16)
        {"bit 3 of a user cell", 16, [] { return integer(1); }, 0, "setting 16", "OK 8"},
        {"bit 1 of the same cell keeps bit 3", 4, [] { return integer(1); }, 0, "setting 16", "OK 10"},
        {"a list value: driver 0 is device 1", 46, [] { return integer(0); }, 0, "setting 16", "OK 11"},
        {"a list value: driver 1 is device 0", 46, [] { return integer(1); }, 0, "setting 16", "OK 10"},
        {"a value too wide for its bit", 16, [] { return integer(2); }, LIBRVK_ERROR_INVALID_SETTING_VALUE,
         "setting 16", "OK 10"},
        {"a text", 71, [] { return text(L"127.0.0.2"); }, 0, "setting 71", "OK 127.0.0.2"},
        {"an empty text is one zero byte", 71, [] { return text(L""); }, 0, "setting 71", zeroByte},
        {"a setting the model lacks", 9999, [] { return integer(1); }, LIBRVK_ERROR_NOT_SUPPORTED, "setting 8",
         "OK 55"},
        {"no value", 8, [] { return nullptr; }, LIBRVK_ERROR_NO_REQUIRED_PARAM, "setting 8", "OK 55"},
    };
    for (const WriteCase &c : cases) {
        EXPECT_EQ(writeSetting(device, c.number, c.value()), c.error) << c.name;
        EXPECT_EQ(link.emulator().control(c.control), c.expected) << c.name;
    }

    // Nothing is permanent before the commit; after it every written group and cell is.
    const std::string written = link.emulator().control("settings");
    EXPECT_NE(written.find("\"8\":{\"value\":\"55\",\"committed\":false}"), std::string::npos) << written;
    Utils::Properties none, output;
    EXPECT_EQ(errorOf([&] { device.commitSettings(none, output, none); }), 0);
    const std::string committed = link.emulator().control("settings");
    EXPECT_EQ(committed.find("\"committed\":false"), std::string::npos) << committed;

    // A reset brings the register's defaults back.
    EXPECT_EQ(errorOf([&] { device.resetSettings(none, output, none); }), 0);
    EXPECT_EQ(link.emulator().control("setting 8"), "OK 0");
    EXPECT_EQ(link.emulator().control("setting 16"), "OK 0");
}

TEST(Orbek50SettingsWrite, DriverSettingsAreSavedByTheCommit)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    const std::string file = device.tablesFilePath();
    ASSERT_FALSE(file.empty());
    Utils::Properties none, output;

    // setting 9 lives in the driver's file: written, it is lost on a reload without the commit
    EXPECT_EQ(writeSetting(device, 9, integer(0)), 0);
    EXPECT_EQ(device.readJsonSetting(9).asInt(), 0);
    device.loadJsonSettings();
    EXPECT_EQ(device.readJsonSetting(9).asInt(), 1);

    EXPECT_EQ(writeSetting(device, 9, integer(0)), 0);
    EXPECT_EQ(writeSetting(device, 10000, text(L"Повар ")), 0);
    EXPECT_EQ(errorOf([&] { device.commitSettings(none, output, none); }), 0);
    device.loadJsonSettings();
    EXPECT_EQ(device.readJsonSetting(9).asInt(), 0);
    EXPECT_EQ(device.readJsonSetting(10000).asString(), "Повар ");
    EXPECT_NE(fileText(file).find("\n\t\"9\" : 0"), std::string::npos) << fileText(file);

    // the reset removes the file: the defaults again
    EXPECT_EQ(errorOf([&] { device.resetSettings(none, output, none); }), 0);
    EXPECT_EQ(device.readJsonSetting(9).asInt(), 1);
    EXPECT_EQ(device.readJsonSetting(10000).asString(), "");
}

TEST(Orbek50SettingsWrite, AFileThatDoesNotParseIsKeptAside)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    const std::string file = device.tablesFilePath();
    ASSERT_FALSE(file.empty());
    for (const char *aside : {".unreadable", ".unreadable.1", ".unreadable.2"})
        std::filesystem::remove(file + aside);
    // A text that is no JSON, and JSON that is no object of settings.
    const std::pair<const char *, std::string> cases[] = {{".unreadable", "{\"9\": 0, \"182\": \"Кассир\""},
                                                          {".unreadable.1", "{\"9\": 0, \"182\": \"Кассир\""},
                                                          {".unreadable.2", "[{\"9\": 0, \"182\": \"Кассир\"}]"}};
    for (const auto &[aside, broken] : cases) {
        std::ofstream(file, std::ios::trunc) << broken;
        device.loadJsonSettings();
        // the broken text is kept whole beside the file, which now holds the defaults
        EXPECT_EQ(fileText(file + aside), broken) << aside;
        EXPECT_EQ(device.readJsonSetting(9).asInt(), 1) << aside;
        EXPECT_NE(fileText(file).find("\"182\""), std::string::npos) << aside;
    }
}

// Settings made from the defaults because the device had no file yet are logged as such, whole;
// a file that is there is read, not logged as new.
TEST(Orbek50SettingsWrite, DefaultsMadeForAMissingFileAreLogged)
{
    const std::string logPath = Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log");
    const auto madeCount = [&] {
        const std::string log = fileText(logPath);
        std::size_t count = 0;
        for (std::size_t at = log.find("Файл пустой, созданы настройки по умолчанию: [{"); at != std::string::npos;
             at = log.find("Файл пустой, созданы настройки по умолчанию: [{", at + 1))
            ++count;
        return count;
    };
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    const std::string file = device.tablesFilePath();
    ASSERT_FALSE(file.empty());
    std::filesystem::remove(file);
    const std::size_t before = madeCount();
    device.loadJsonSettings();
    EXPECT_EQ(madeCount(), before + 1);
    EXPECT_NE(fileText(logPath).find("\t\"299\" : 0"), std::string::npos)
        << "the settings made, as the file holds them";
    device.loadJsonSettings();
    EXPECT_EQ(madeCount(), before + 1) << "the file written at the first load is read at the second";
}

// A disk that fills up while the driver saves its settings: the file keeps the settings saved
// before, not a file cut short (which the next load would put aside for the defaults). The full
// disk is a file size limit that lets no file of the process grow past 16 bytes.
TEST(Orbek50SettingsWrite, ASaveOnAFullDiskLeavesTheSavedSettings)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    const std::string file = device.tablesFilePath();
    ASSERT_FALSE(file.empty());
    std::filesystem::remove(file + ".unreadable");
    device.writeJsonSetting(9, 0);
    device.saveJsonSettings();
    const std::string saved = fileText(file);
    ASSERT_NE(saved.find("\n\t\"9\" : 0"), std::string::npos) << saved;

    device.writeJsonSetting(10000, "Повар ");
    {
        const FullDisk full(16);
        ASSERT_TRUE(full.isSet());
        device.saveJsonSettings();
    }
    EXPECT_EQ(fileText(file), saved);
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));
    device.loadJsonSettings();
    EXPECT_EQ(device.readJsonSetting(9).asInt(), 0);
    EXPECT_FALSE(std::filesystem::exists(file + ".unreadable"));

    // with room again, the save goes through
    device.writeJsonSetting(10000, "Повар ");
    device.saveJsonSettings();
    device.loadJsonSettings();
    EXPECT_EQ(device.readJsonSetting(10000).asString(), "Повар ");
    EXPECT_EQ(device.readJsonSetting(9).asInt(), 0);
}

// Cliche lines written as settings 184..193 in the driver's markers and committed: the device
// receives its own markup (the lines between kept empty, the empty lines after the last dropped),
// and the lines read back as they were written (an empty line between as the blank that carries it).
TEST(Orbek50SettingsWrite, ClicheLinesAreWrittenAsMarkup)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties none, output;
    EXPECT_EQ(writeSetting(device, 184, text(L"\u21CCVelmora Kitchen")), 0);
    EXPECT_EQ(writeSetting(device, 186, text(L"\u00BBA\u00BBB-----")), 0);
    EXPECT_EQ(writeSetting(device, 188, text(L"")), 0);
    // nothing reaches the device before the commit
    EXPECT_EQ(link.emulator().control("cliche"), "OK {\"text\":\"\",\"committed\":true}");
    EXPECT_EQ(errorOf([&] { device.commitSettings(none, output, none); }), 0);
    EXPECT_EQ(link.emulator().control("cliche"),
              "OK {\"text\":\"\\\\acVelmora Kitchen\\\\z\\\\n \\\\z\\\\n\\\\w2AB\\\\w1\\\\s-05\",\"committed\":true}");
    const std::vector<std::pair<unsigned, std::wstring>> lines = {
        {184, L"\u21CCVelmora Kitchen"}, {185, L" "}, {186, L"\u00BBA\u00BBB-----"}, {187, L""}, {193, L""}};
    for (const auto &[number, line] : lines) {
        Parameters input;
        input.integer(LIBRVK_PARAM_SETTING_ID, number);
        Utils::Properties read;
        EXPECT_EQ(errorOf([&] { device.readDeviceSetting(input.list, read, none); }), 0) << number;
        const Utils::Property *value = read.getLast(LIBRVK_PARAM_SETTING_VALUE);
        EXPECT_EQ(value ? value->asString() : L"?", line) << number;
        read.reset();
    }
    // a second commit without changes writes nothing
    EXPECT_EQ(errorOf([&] { device.commitSettings(none, output, none); }), 0);
    // a marker the markup cannot carry is refused at the commit
    EXPECT_EQ(writeSetting(device, 185, text(L"\u2193120\u2193")), 0);
    EXPECT_EQ(errorOf([&] { device.commitSettings(none, output, none); }), LIBRVK_ERROR_INVALID_CLICHE_FORMAT);
}

TEST(Orbek50SettingsWrite, OnlyASerialOfLettersAndDigitsNamesAFile)
{
    const std::vector<std::pair<std::wstring, bool>> serials = {
        {L"0149000000000001", true}, {L"AB12cd", true},    {L"", false},     {L"../../etc/passwd", false},
        {L"01/49", false},           {L"..", false},       {L"01 49", false}, {L"a.json", false},
        {std::wstring(65, L'1'), false},
    };
    for (const auto &[serial, named] : serials)
        EXPECT_EQ(Orbek50FiscalPrinter::isSerialFileName(serial), named) << std::string(serial.begin(), serial.end());
}

// The technological initialisation: serial number, clock, MAC address and the full-reset flag
// in one command (the emulator answers only these exact fields); a MAC address that is not six
// bytes is refused before anything is sent.
TEST(Orbek50SettingsWrite, TechnologicalInitialisation)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {"system 2B80 0149000000000002;010124123045;\\x00\\x11\\x22\\xAA\\xBB\\xCC;1; 3030",
                   "system 2B80 0149000000000003;010124123045;;0; 3030"});
    struct Case {
        const char *name;
        const wchar_t *serial;
        const wchar_t *mac;
        bool fullReset;
        int error;
    };
    const std::vector<Case> cases = {
        {"with a MAC address and a full reset", L"0149000000000002", L"00:11:22:aa:BB:cc", true, 0},
        {"without a MAC address", L"0149000000000003", nullptr, false, 0},
        {"five bytes", L"0149000000000002", L"00:11:22:33:44", true, LIBRVK_ERROR_INVALID_MAC_ADDRESS},
        {"a part that is not hexadecimal", L"0149000000000002", L"00:11:22:33:44:GG", true,
         LIBRVK_ERROR_INVALID_MAC_ADDRESS},
        {"no row for these fields: the register refuses", L"0149000000000004", nullptr, false, LIBRVK_ERROR_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        Parameters input;
        input.text(LIBRVK_PARAM_SERIAL_NUMBER, c.serial).integer(LIBRVK_PARAM_DATE_TIME, 1704112245).flag(
            LIBRVK_PARAM_FULL_RESET, c.fullReset);
        if (c.mac)
            input.text(LIBRVK_PARAM_MAC_ADDRESS, c.mac);
        Utils::Properties output;
        EXPECT_EQ(errorOf([&] { device.initDevice(input.list, output, Utils::Properties()); }), c.error) << c.name;
    }
    Parameters noSerial;
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.initDevice(noSerial.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NO_REQUIRED_PARAM);
}

// The register's data operator channel (setting 276) decides whether the driver carries the
// exchange through its tunnel, when the driver's OfdChannel says the host carries it: read at
// initialisation, and followed when the setting is written.
TEST(Orbek50SettingsWrite, TheExchangeChannelStartsAndStopsTheTunnel)
{
    const auto overHost = [](FiscalPrinter::Settings &settings) { settings.OfdChannel = LIBRVK_OFD_CHANNEL_PROTO; };
    {
        // The register's own value 0 is the driver's 5, "EthernetOverTransport".
        EmulatorDevice link(EmulatorDevice::Tcp, {"--fault", "setting 276 0"}, testTimings(), overHost);
        EXPECT_TRUE(link.device().hasTunnel()) << "set at initialisation";
        EXPECT_EQ(writeSetting(link.device(), 276, integer(2)), 0);
        EXPECT_FALSE(link.device().hasTunnel()) << "another channel stops it";
        EXPECT_EQ(link.emulator().control("setting 276"), "OK 2");
        EXPECT_EQ(writeSetting(link.device(), 276, integer(5)), 0);
        EXPECT_TRUE(link.device().hasTunnel()) << "written back";
        EXPECT_EQ(link.emulator().control("setting 276"), "OK 0");
    }
    {
        const auto noChannel = [](FiscalPrinter::Settings &settings) { settings.OfdChannel = LIBRVK_OFD_CHANNEL_NONE; };
        EmulatorDevice link(EmulatorDevice::Tcp, {"--fault", "setting 276 0"}, testTimings(), noChannel);
        EXPECT_FALSE(link.device().hasTunnel()) << "the driver does not carry the exchange";
        EXPECT_EQ(writeSetting(link.device(), 276, integer(5)), 0);
        EXPECT_FALSE(link.device().hasTunnel());
    }
}

// A commit whose cliche write the register refuses keeps the cliche lines waiting: the next
// commit writes them.
TEST(Orbek50SettingsWrite, ClicheLinesOfAFailedWriteWaitForTheNextCommit)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties none, output;
    EXPECT_EQ(writeSetting(device, 184, text(L"Velmora Kitchen")), 0);
    ASSERT_EQ(link.emulator().control("error system 2964 4233 1"), "OK");
    EXPECT_NE(errorOf([&] { device.commitSettings(none, output, none); }), 0);
    EXPECT_EQ(link.emulator().control("cliche"), "OK {\"text\":\"\",\"committed\":true}");
    EXPECT_EQ(errorOf([&] { device.commitSettings(none, output, none); }), 0);
    EXPECT_NE(link.emulator().control("cliche").find("Velmora Kitchen"), std::string::npos)
        << link.emulator().control("cliche");
}
