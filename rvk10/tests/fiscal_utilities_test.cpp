// The driver methods that need no device: TLV and product codes, taxes, tag values, the
// driver version block, container versions and the settings mapping.
#include <cstdio>
#include <gtest/gtest.h>

#include "fiscal_printer/base_fiscal_printer.h"
#include "test_handle.h"
#include "utils/checksums.h"
#include "utils/number.h"
#include "utils/os_utils.h"

using Rvk10::FiscalPrinter::BaseFiscalPrinter;
using Rvk10::Utils::Number;
using Bytes = std::vector<unsigned char>;

// The tax is the part already inside the sum: 100.00 at 20% holds 100 * 20 / 120 = 16.666...,
// rounded to 16.67. An exact half does not go up here: 1.23 holds 0.205 and gives 0.2, 0.03 holds
// 0.005 and gives 0. A negative sum gives a negative tax, and an unknown type gives 0.
TEST(FiscalUtilities, TaxContainedInASum)
{
    const struct {
        librvk_tax_type type;
        const char *sum;
        const char *tax;
    } cases[] = {
        {LIBRVK_TAX_VAT20, "100.00", "16.67"}, {LIBRVK_TAX_VAT20, "1.23", "0.2"},   {LIBRVK_TAX_VAT20, "0.03", "0"},
        {LIBRVK_TAX_VAT18, "118.00", "18"},    {LIBRVK_TAX_VAT22, "1000.00", "180.33"}, {LIBRVK_TAX_NO, "77.77", "0"},
        {LIBRVK_TAX_VAT0, "77.77", "0"},       {LIBRVK_TAX_VAT120, "-120.00", "-20"}, {LIBRVK_TAX_INVALID, "50", "0"},
        {LIBRVK_TAX_VAT105, "105", "5"},       {LIBRVK_TAX_VAT7, "107", "7"},       {static_cast<librvk_tax_type>(99), "1", "0"},
    };
    // normalize() drops trailing zeros, which is why the table has "18" and not "18.00".
    for (const auto &c : cases)
        EXPECT_EQ(BaseFiscalPrinter::calculateTaxSum(c.type, Number::fromString(c.sum)).normalize().toString(), c.tax)
            << c.type << " " << c.sum;
}

// A code starts with 'D', 'M' and the GTIN as a six-byte number, high byte first: 99999999999999
// is 5A F3 10 7A 3F FF. The serial number follows, for tobacco filled up with spaces to 13
// characters. Furs take no GTIN: 'R', 'F' and a serial number of exactly 20 characters, so the one
// with 19 is refused.
TEST(FiscalUtilities, ProductCodes)
{
    TestHandle handle;
    const struct {
        unsigned type;
        const wchar_t *serial;
        const wchar_t *gtin;
        Bytes value;
        int code;
        std::wstring description;
    } cases[] = {
        {LIBRVK_NT_SHOES, L"abc", L"00000000000001", {'D', 'M', 0, 0, 0, 0, 0, 1, 'a', 'b', 'c'}, 0, L""},
        {LIBRVK_NT_MEDICINES, L"x", L"99999999999999", {'D', 'M', 0x5A, 0xF3, 0x10, 0x7A, 0x3F, 0xFF, 'x'}, 0, L""},
        {LIBRVK_NT_TOBACCO, L"1234567", L"00000000000001",
         {'D', 'M', 0, 0, 0, 0, 0, 1, '1', '2', '3', '4', '5', '6', '7', ' ', ' ', ' ', ' ', ' ', ' '}, 0, L""},
        {LIBRVK_NT_FURS, L"AB-123456-CDEFGHIJKL", nullptr,
         {'R', 'F', 'A', 'B', '-', '1', '2', '3', '4', '5', '6', '-', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}, 0, L""},
        {LIBRVK_NT_FURS, L"1234567890123456789", nullptr, {}, 87, L"Длина КиЗ не равна 20 символам"},
        {LIBRVK_NT_SHOES, L"abc", L"0000000000000x", {}, 193, L"GTIN не число"},
        {LIBRVK_NT_SHOES, L"abc", L"123", {}, 193, L"Длина GTIN не равна 14 символам"},
        {LIBRVK_NT_SHOES, L"abc", nullptr, {}, 8, L"Не найден обязательный параметр (LIBRVK_PARAM_GTIN)"},
        {4, L"abc", L"00000000000001", {}, 192, L"Неверный тип кода товара"},
    };
    for (const auto &c : cases) {
        librvk_set_param_int(handle, LIBRVK_PARAM_NOMENCLATURE_TYPE, c.type);
        handle.setText(LIBRVK_PARAM_SERIAL_NUMBER, c.serial);
        // A case with a null GTIN leaves the parameter unset. The case before it did set one, so
        // its expected "not found" error also shows that a failed call uses up its inputs.
        if (c.gtin)
            handle.setText(LIBRVK_PARAM_GTIN, c.gtin);
        // The call itself answers only 0 or -1; the reason is read from the handle.
        EXPECT_EQ(librvk_util_form_nomenclature(handle), c.code ? -1 : 0);
        EXPECT_EQ(handle.code(), c.code);
        if (c.code) {
            EXPECT_EQ(handle.description(), c.description);
        } else {
            EXPECT_EQ(handle.bytes(LIBRVK_PARAM_TAG_VALUE), c.value);
        }
    }
}

TEST(FiscalUtilities, TlvFormingTagValuesAndVersionBlock)
{
    TestHandle handle;
    handle.setText(1021, L"Кассир");
    handle.setText(1203, L"");
    EXPECT_EQ(librvk_util_form_tlv(handle), 0);
    // Tag 1021 is 0x03FD, stored low byte first as FD 03, then the length 6 as 06 00, then the
    // name in CP866. Tag 1203 has an empty text and adds no bytes.
    EXPECT_EQ(handle.bytes(LIBRVK_PARAM_TAG_VALUE), (Bytes{0xFD, 0x03, 0x06, 0x00, 0x8A, 0xA0, 0xE1, 0xE1, 0xA8, 0xE0}));
    // The first call used up the tags, so the second forms an empty value, which is still present
    // as a parameter.
    EXPECT_EQ(librvk_util_form_tlv(handle), 0);
    EXPECT_EQ(librvk_is_param_available(handle, LIBRVK_PARAM_TAG_VALUE), 1);
    EXPECT_TRUE(handle.bytes(LIBRVK_PARAM_TAG_VALUE).empty());

    // The bytes 10 27 are 0x2710 = 10000 with the low byte first, an amount in hundredths, hence
    // 100.0. The result replaces the input under the same parameter.
    handle.setBytes(LIBRVK_PARAM_TAG_VALUE, {0x10, 0x27});
    librvk_set_param_int(handle, LIBRVK_PARAM_TAG_TYPE, LIBRVK_TAG_TYPE_VLN);
    EXPECT_EQ(librvk_util_convert_tag_value(handle), 0);
    EXPECT_DOUBLE_EQ(librvk_get_param_double(handle, LIBRVK_PARAM_TAG_VALUE), 100.0);
    handle.setBytes(LIBRVK_PARAM_TAG_VALUE, {0x88, 0x8D, 0x8D});
    librvk_set_param_int(handle, LIBRVK_PARAM_TAG_TYPE, LIBRVK_TAG_TYPE_STRING);
    EXPECT_EQ(librvk_util_convert_tag_value(handle), 0);
    EXPECT_EQ(handle.text(LIBRVK_PARAM_TAG_VALUE), L"ИНН");

    EXPECT_EQ(BaseFiscalPrinter::driverVersionToBuffer().buffer(),
              (Bytes{0x0A, 0x0A, 0x08, 0x00, 0x00, 0x72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

namespace {

// One container block: type, version, payload, with correct or broken checksums.
Bytes containerBlock(unsigned char type, std::uint32_t version, const std::string &payload, bool goodHeader = true,
                     bool goodPayload = true)
{
    // The header is 25 bytes: type at 0, version at 4 to 7, payload size at 14 to 17, checksum at
    // 22 and 23, the rest zero. The payload and its own two-byte checksum follow, so a block with
    // the payload "fw" has 29 bytes.
    Bytes block(25, 0);
    block[0] = type;
    // Low byte first: version 0x05000F0A is stored as 0A 0F 00 05.
    for (int i = 0; i < 4; ++i) {
        block[4 + i] = static_cast<unsigned char>(version >> (8 * i));
        block[14 + i] = static_cast<unsigned char>(payload.size() >> (8 * i));
    }
    // The checksum covers the 22 bytes before it, so it comes after the other fields are filled
    // in. For a broken header one bit of it is flipped.
    const unsigned short header = Rvk10::Utils::crc16_ccitt(block.data(), 22, 0) ^ (goodHeader ? 0 : 1);
    block[22] = static_cast<unsigned char>(header & 0xFF);
    block[23] = static_cast<unsigned char>(header >> 8);
    block.insert(block.end(), payload.begin(), payload.end());
    const unsigned short sum =
        Rvk10::Utils::crc16_ccitt(reinterpret_cast<const unsigned char *>(payload.data()), payload.size(), 0) ^ (goodPayload ? 0 : 1);
    block.push_back(static_cast<unsigned char>(sum & 0xFF));
    block.push_back(static_cast<unsigned char>(sum >> 8));
    return block;
}

std::wstring writeContainer(const Bytes &content)
{
    // Gives each container of the run its own file name, so that no case reads the content of an
    // earlier one.
    static int counter = 0;
    const std::string path = Rvk10::Utils::OSUtils::documentsFilePath("container-" + std::to_string(++counter) + ".bin");
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!content.empty())
        std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    // Widens the path byte by byte, which holds for ASCII paths.
    return std::wstring(path.begin(), path.end());
}

Bytes join(std::initializer_list<Bytes> blocks)
{
    Bytes all;
    for (const Bytes &block : blocks)
        all.insert(all.end(), block.begin(), block.end());
    return all;
}

}

TEST(FiscalUtilities, ContainerVersions)
{
    TestHandle handle;
    // The payload of a type 0 block. Its entries change how the other versions read: the
    // application suffix goes to the configuration version, the name replaces the scripts version,
    // and of the two bootloader suffixes the last one counts.
    const std::string metadata = R"({"Header": [{"Application": {"suffix": "-rc"}}, {"Pawn_header": {"07_Name": "abc"}},
                                     {"Bootloader": [{"suffix": "-a"}, {"suffix": "-b"}]}]})";
    // A firmware version from 83886080 (0x05000000) on is shown in three parts, so 0x05000F0A
    // reads 5.15.10, while one below stays a plain number. With metadata the configuration version
    // 1000 = 3 * 256 + 232 reads 0.3.232 plus its suffix; alone it stays 1000. When a block type
    // comes twice, the later version is reported. A file of 24 bytes is one short of a header and
    // fails, but an empty file is a success without versions.
    const struct {
        Bytes content;
        std::vector<std::pair<int, std::wstring>> outputs;
        int code;
        std::wstring description;
    } cases[] = {
        {containerBlock(5, 0x05000F0A, "fw"), {{LIBRVK_PARAM_CONTAINER_FIRMWARE_VERSION, L"5.15.10"}}, 0, L""},
        {containerBlock(5, 83886079, ""), {{LIBRVK_PARAM_CONTAINER_FIRMWARE_VERSION, L"83886079"}}, 0, L""},
        {containerBlock(5, 83886080, ""), {{LIBRVK_PARAM_CONTAINER_FIRMWARE_VERSION, L"5.0.0"}}, 0, L""},
        {join({containerBlock(0, 0, metadata), containerBlock(2, 1000, "c"), containerBlock(6, 3, "s"), containerBlock(1, 7, "b")}),
         {{LIBRVK_PARAM_CONTAINER_CONFIGURATION_VERSION, L"0.3.232-rc"},
          {LIBRVK_PARAM_CONTAINER_BOOTLOADER_VERSION, L"0.0.7-b"},
          {LIBRVK_PARAM_CONTAINER_SCRIPTS_VERSION, L"abc"}},
         0, L""},
        {containerBlock(2, 1000, "c"), {{LIBRVK_PARAM_CONTAINER_CONFIGURATION_VERSION, L"1000"}}, 0, L""},
        {containerBlock(7, 1, ""), {{LIBRVK_PARAM_CONTAINER_DIRECT_BOOT_VERSION, L"0.0.1"}}, 0, L""},
        {join({containerBlock(5, 1, "a"), containerBlock(4, 9, "x"), containerBlock(5, 2, "b")}),
         {{LIBRVK_PARAM_CONTAINER_FIRMWARE_VERSION, L"2"}}, 0, L""},
        {Bytes(24, 0), {}, 223, L"При разборе контейнера достигнут конец файла"},
        {Bytes(), {}, 0, L""},
        {containerBlock(5, 1, "a", false), {}, 223, L"Некорректная контрольная сумма заголовка контейнера"},
        {containerBlock(0, 1, metadata, true, false), {}, 223, L"Некорректная контрольная сумма блока контейнера"},
    };
    for (const auto &c : cases) {
        handle.setText(LIBRVK_PARAM_FILENAME, writeContainer(c.content));
        EXPECT_EQ(librvk_util_container_versions(handle), c.code ? -1 : 0);
        EXPECT_EQ(handle.code(), c.code);
        if (c.code) {
            EXPECT_EQ(handle.description(), c.description);
        }
        for (const auto &[id, text] : c.outputs)
            EXPECT_EQ(handle.text(id), text) << id;
        // This is the empty file. The firmware version must be absent, although earlier cases on
        // the same handle did report one.
        if (c.outputs.empty() && c.code == 0) {
            EXPECT_EQ(librvk_is_param_available(handle, LIBRVK_PARAM_CONTAINER_FIRMWARE_VERSION), 0);
        }
    }
    // A block that claims a payload of 0xFFFFFFFF bytes in a file that ends right after the header
    // and two checksum bytes. The claim has to end in the same error as a cut-off file.
    Bytes huge = containerBlock(5, 1, "");
    huge[14] = huge[15] = huge[16] = huge[17] = 0xFF;
    // The header checksum is made again for the changed size; otherwise the header would be
    // refused before its size mattered.
    const unsigned short header = Rvk10::Utils::crc16_ccitt(huge.data(), 22, 0);
    huge[22] = static_cast<unsigned char>(header & 0xFF);
    huge[23] = static_cast<unsigned char>(header >> 8);
    handle.setText(LIBRVK_PARAM_FILENAME, writeContainer(huge));
    EXPECT_EQ(librvk_util_container_versions(handle), -1);
    EXPECT_EQ(handle.description(), L"При разборе контейнера достигнут конец файла");
    handle.setText(LIBRVK_PARAM_FILENAME, L"/nonexistent/container.bin");
    EXPECT_EQ(librvk_util_container_versions(handle), -1);
    EXPECT_EQ(handle.description(), L"Файл не найден или неверный формат");
}

TEST(FiscalUtilities, SettingsMapping)
{
    TestHandle handle;
    // Keys are case-sensitive: "baudrate" is unknown and gets an empty list, as the empty key
    // does. An unknown key is no error. Some known keys answer with an empty object or an empty
    // text instead of a list.
    const struct {
        const wchar_t *key;
        std::wstring answer;
    } cases[] = {
        {L"StopBits", L"[{\"description\":\"1 бит\",\"key\":\"0\"},{\"description\":\"2 бита\",\"key\":\"2\"}]"},
        {L"UsbDevicePath", L"[{\"description\":\"Автоматически\",\"key\":\"auto\"}]"},
        {L"ComFile", L""},
        {L"baudrate", L"[]"},
        {L"", L"[]"},
        {L"GuiParametersMapping", L"{}"},
        {L"PatternParameters", L"{}"},
        {L"Port", L"[{\"description\":\"TCP/IP\",\"key\":\"2\"}]"},
    };
    for (const auto &c : cases) {
        handle.setText(LIBRVK_PARAM_MAPPING_KEY, c.key);
        EXPECT_EQ(librvk_util_mapping(handle), 0);
        EXPECT_EQ(handle.text(LIBRVK_PARAM_MAPPING_VALUE), c.answer) << c.key;
    }
    handle.setText(LIBRVK_PARAM_MAPPING_KEY, L"BaudRate");
    EXPECT_EQ(librvk_util_mapping(handle), 0);
    const std::wstring baud = handle.text(LIBRVK_PARAM_MAPPING_VALUE);
    // Only the two ends of the long list are checked. The first entry is at position 1, behind the
    // opening bracket, and the closing bracket in the next search ties 921600 to the end.
    EXPECT_EQ(baud.find(L"{\"description\":\"1200 бод\",\"key\":\"1200\"}"), 1u);
    EXPECT_NE(baud.find(L"\"key\":\"921600\"}]"), std::wstring::npos);
    handle.setText(LIBRVK_PARAM_MAPPING_KEY, L"LogPaths");
    EXPECT_EQ(librvk_util_mapping(handle), 0);
    const std::wstring paths = handle.text(LIBRVK_PARAM_MAPPING_VALUE);
    // Holds the position of the key before, so the loop checks the order of the paths and not only
    // that they occur.
    std::size_t last = 0;
    for (const wchar_t *key : {L"configFile", L"logDirectory", L"tablesDirectory", L"cacheDirectory", L"picturesDirectory",
                               L"homeDirectory"}) {
        const std::size_t at = paths.find(key);
        EXPECT_GT(at, last) << key;
        last = at;
    }
    handle.setText(LIBRVK_PARAM_MAPPING_KEY, L"Model");
    EXPECT_EQ(librvk_util_mapping(handle), 0);
    // The search text includes the opening bracket and must be found at 0, so automatic detection
    // is the first model offered.
    EXPECT_EQ(handle.text(LIBRVK_PARAM_MAPPING_VALUE).find(L"[{\"description\":\"Автоматическое определение\",\"key\":\"500\"}"), 0u);
    // The call before used up the mapping key, so the same call without setting it again fails for
    // the missing parameter.
    EXPECT_EQ(librvk_util_mapping(handle), -1);
    EXPECT_EQ(handle.description(), L"Не найден обязательный параметр (LIBRVK_PARAM_MAPPING_KEY)");
}
