// Firmware container versions: the blocks of a container file checked and their versions.
#include <cstdio>
#include <json/value.h>

#include "fiscal_printer/base_fiscal_printer.h"
#include "utils/checksums.h"
#include "utils/exception.h"
#include "utils/json_utils.h"
#include "utils/property.h"
#include "utils/string_conversions.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter {

namespace {

constexpr std::size_t containerHeaderSize = 25;

std::uint32_t containerLittleEndian32(const unsigned char *bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

[[noreturn]] void invalidContainer(const wchar_t *text)
{
    throw Utils::Exception(LIBRVK_ERROR_INVALID_CONTAINER, text);
}

struct ContainerMetadata {
    std::wstring configurationSuffix;
    std::wstring scriptsName;
    std::wstring bootloaderSuffix;
};

std::wstring memberText(const Json::Value &object, const char *name)
{
    return Utils::Encodings::to_wchar(object[name].asString(), Utils::Encodings::UTF8);
}

void readMetadata(const std::string &text, ContainerMetadata &metadata)
{
    Json::Value root;
    if (!Utils::JsonUtils::parse(text, root) || !root.isObject() || !root.isMember("Header") || !root["Header"].isArray())
        return;
    for (const Json::Value &element : root["Header"]) {
        if (element.isMember("Application"))
            if (element["Application"].isMember("suffix"))
                metadata.configurationSuffix = memberText(element["Application"], "suffix");
        if (element.isMember("Pawn_header"))
            if (element["Pawn_header"].isMember("07_Name"))
                metadata.scriptsName = memberText(element["Pawn_header"], "07_Name");
        if (element.isMember("Bootloader")) {
            const Json::Value &bootloader = element["Bootloader"];
            if (bootloader.isArray()) {
                metadata.bootloaderSuffix = bootloader.empty() || !bootloader[bootloader.size() - 1].isMember("suffix")
                                                ? std::wstring()
                                                : memberText(bootloader[bootloader.size() - 1], "suffix");
            } else if (bootloader.isObject() && bootloader.isMember("suffix")) {
                metadata.bootloaderSuffix = memberText(bootloader, "suffix");
            }
        }
    }
}

std::wstring plainOrDotted(std::uint32_t version)
{
    return version >= 83886080U ? BaseFiscalPrinter::numberToVersionP5(version) : Utils::StringUtils::toWString(version);
}

std::wstring withSuffix(std::uint32_t version, const std::wstring &suffix)
{
    if (version >= 83886080U || !suffix.empty())
        return BaseFiscalPrinter::numberToVersionP5(version) + suffix;
    return Utils::StringUtils::toWString(version);
}

}

std::wstring BaseFiscalPrinter::numberToVersionP5(unsigned int version)
{
    return Utils::StringUtils::format(L"%d.%d.%d", static_cast<int>(version >> 24), static_cast<int>((version >> 8) & 0xFFFF),
                                      static_cast<int>(version & 0xFF));
}

void BaseFiscalPrinter::utilContainerVersions(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const std::string path = Utils::Encodings::to_char(requiredInput(input, LIBRVK_PARAM_FILENAME).asString(),
                                                       Utils::Encodings::UTF8);
    FILE *file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file)
        throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, std::wstring());
    Utils::CmdBuf content;
    unsigned char block[1024];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        content.append(block, n);
    std::fclose(file);

    const unsigned char *bytes = content.constData();
    const std::size_t size = content.size();
    bool found[8] = {false};
    std::uint32_t versions[8] = {0};
    ContainerMetadata metadata;
    std::size_t offset = 0;
    while (offset < size) {
        if (size - offset < containerHeaderSize)
            invalidContainer(L"При разборе контейнера достигнут конец файла");
        const unsigned char *header = bytes + offset;
        const std::uint64_t length = containerLittleEndian32(header + 14);
        if (size - offset - containerHeaderSize < length + 2)
            invalidContainer(L"При разборе контейнера достигнут конец файла");
        if (Utils::crc16_ccitt(header, 22, 0) != (header[22] | (header[23] << 8)))
            invalidContainer(L"Некорректная контрольная сумма заголовка контейнера");
        const unsigned char type = header[0];
        const unsigned char *payload = header + containerHeaderSize;
        if (type == 0) {
            readMetadata(std::string(reinterpret_cast<const char *>(payload), static_cast<std::size_t>(length)), metadata);
        } else if (type == 1 || type == 2 || type == 5 || type == 6 || type == 7) {
            found[type] = true;
            versions[type] = containerLittleEndian32(header + 4);
        }
        const unsigned short checksum = static_cast<unsigned short>(payload[length] | (payload[length + 1] << 8));
        if (Utils::crc16_ccitt(payload, static_cast<unsigned long>(length), 0) != checksum)
            invalidContainer(L"Некорректная контрольная сумма блока контейнера");
        offset += static_cast<std::size_t>(length) + 27;
    }
    if (found[5])
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_CONTAINER_FIRMWARE_VERSION, plainOrDotted(versions[5])));
    if (found[2])
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_CONTAINER_CONFIGURATION_VERSION,
                                                   withSuffix(versions[2], metadata.configurationSuffix)));
    if (found[1])
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_CONTAINER_BOOTLOADER_VERSION,
                                                   withSuffix(versions[1], metadata.bootloaderSuffix)));
    if (found[6])
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_CONTAINER_SCRIPTS_VERSION,
                                                   metadata.scriptsName.empty() ? Utils::StringUtils::toWString(versions[6])
                                                                                : metadata.scriptsName));
    if (found[7])
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_CONTAINER_DIRECT_BOOT_VERSION, numberToVersionP5(versions[7])));
}

}
