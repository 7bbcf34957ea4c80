// Firmware of the protocol 5.0 device: a plain image or a zip archive of images for several
// models with its manifest "files.json", sent over the boot loader's channel or, when the
// register has no boot loader channel, as text commands of the system channel. An image is
// read whole and checked before its first block goes out; an image that does not fit the
// flash area is refused, never cut.
#include "protocol50/orbek50_fiscal_printer.h"

#include <fcntl.h>
#include <json/value.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "transports/orbek50_low_transport.h"
#include "transports/protocol_models.h"
#include "transports/zip_file.h"
#include "utils/encodings.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const char *const FLASH_TAG = "FiscalPrinter";
const std::uint32_t BOOT_MAGIC = 0x12345678u;
const std::size_t BOOT_BLOCK_SIZE = 112;
const std::size_t FLASH_BLOCK_BYTES = 256;
// The largest image file read (the zip reader's own bound for one entry).
const std::uint64_t FIRMWARE_FILE_MAX = 256ull * 1024 * 1024;
const int FIRMWARE_MAIN = 0;
const int FIRMWARE_DATA = 1;
const int FIRMWARE_SCRIPTS = 2;

std::uint32_t bootWord(const Utils::CmdBuf &block, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | block.constData()[offset + static_cast<std::size_t>(i)];
    return value;
}

struct BootInfo {
    std::uint32_t projectId = 0;
    std::uint32_t model = 0;
    std::uint32_t base = 0;
    std::uint32_t length = 0;
};

BootInfo parseBootInfo(const Utils::CmdBuf &block)
{
    if (block.size() < BOOT_BLOCK_SIZE || bootWord(block, 0) != BOOT_MAGIC || bootWord(block, 100) != 1)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Неизвестная версия протокола загрузчика");
    BootInfo info;
    info.projectId = bootWord(block, 12);
    info.model = bootWord(block, 20);
    info.base = bootWord(block, 104);
    info.length = bootWord(block, 108);
    return info;
}

[[noreturn]] void archiveError(const wchar_t *logLine, const std::wstring &name = std::wstring())
{
    if (logLine)
        Logger::instance()->error(FLASH_TAG, logLine, name.c_str());
    throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, std::wstring());
}

[[noreturn]] void imageFileError(const wchar_t *text)
{
    Logger::instance()->error(FLASH_TAG, L"%ls", text);
    throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, text);
}

// The whole file the caller named, which must be a regular file, read to the size it had when
// opened: a file that shrinks or grows while it is read is refused.
Utils::CmdBuf readFirmwareFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, std::wstring());
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        imageFileError(L"Файл ПО не является обычным файлом");
    }
    if (static_cast<std::uint64_t>(status.st_size) > FIRMWARE_FILE_MAX) {
        ::close(fd);
        imageFileError(L"Файл ПО слишком большой");
    }
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    Utils::CmdBuf image;
    unsigned char block[1024];
    bool failed = false;
    while (image.size() <= size) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        image.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed || image.size() != size)
        imageFileError(L"Файл ПО прочитан не полностью");
    if (image.empty())
        imageFileError(L"Файл ПО пуст");
    return image;
}

// An archive entry inflated and checked against the CRC-32 of its header.
bool readArchiveEntry(const ZipFile &zip, const ZipFile::ZipFileInfo &entry, Utils::CmdBuf &out)
{
    if (!zip.fileToBuffer(entry, out))
        return false;
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), out.constData(), static_cast<uInt>(out.size()));
    return static_cast<std::uint32_t>(crc) == entry.crc32;
}

}

void Orbek50FiscalPrinter::flashFirmware(const Utils::Properties &input, Utils::Properties &,
                                         const Utils::Properties &)
{
    forgetRegistrationData();
    const std::wstring file = requiredInput(input, LIBRVK_PARAM_FILENAME).asString();
    const Utils::Property *typeInput = optionalInput(input, LIBRVK_PARAM_DATA_TYPE);
    const Utils::Property *waitInput = optionalInput(input, LIBRVK_PARAM_WAIT_FOR_REBOOT);
    const int dataType = typeInput ? static_cast<int>(typeInput->asInteger()) : FIRMWARE_MAIN;
    const bool waitForReboot = waitInput ? waitInput->asBool() : true;
    const std::string path = Utils::Encodings::to_char(file, Utils::Encodings::UTF8);
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    if (extension != "zip") {
        doFlashFirmware(readFirmwareFile(path), dataType, waitForReboot);
        return;
    }

    // The archive must be a regular file too.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, std::wstring());
    if (!S_ISREG(status.st_mode))
        imageFileError(L"Файл ПО не является обычным файлом");
    ZipFile zip(file);
    if (!zip.open())
        archiveError(nullptr);
    const ZipFile::ZipFileInfo manifestEntry = zip.findFile(L"files.json");
    if (manifestEntry.name != "files.json")
        archiveError(L"Некорректный состав архива: не найден файл files.json");
    Utils::CmdBuf manifestBytes;
    if (!readArchiveEntry(zip, manifestEntry, manifestBytes))
        archiveError(L"Некорректный состав архива: не удалось распаковать файл files.json");
    Json::Value manifest;
    {
        const char *begin = reinterpret_cast<const char *>(manifestBytes.constData());
        if (!Utils::JsonUtils::parse(std::string(begin, manifestBytes.size()), manifest, nullptr, true) ||
            !manifest.isObject())
            archiveError(L"Некорректный состав архива: не удалось прочитать файл files.json, неверный формат");
    }

    // The register's project and model: from its boot loader, else from its firmware versions.
    unsigned projectId = 0, modelNumber = 0;
    try {
        queryBoot(static_cast<char>(0xE4), '1', Utils::CmdBuf());
        const BootInfo info = parseBootInfo(queryBoot(static_cast<char>(0xE4), '3', Utils::CmdBuf()));
        projectId = info.projectId;
        modelNumber = info.model;
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
        const std::vector<std::string> versions = doGetFirmwareVersions();
        modelNumber = versions.empty() ? 0u : static_cast<unsigned>(std::strtoul(versions[0].c_str(), nullptr, 10));
        projectId = versions.size() < 2 ? 0u : static_cast<unsigned>(std::strtoul(versions[1].c_str(), nullptr, 10));
    }

    const Json::Value models = manifest["models"];
    const Json::Value *selected = nullptr;
    for (Json::ArrayIndex i = 0; models.isArray() && i < models.size() && !selected; ++i) {
        const Json::Value &model = models[i];
        if (!model.isObject() || !model["projectID"].isIntegral())
            continue;
        if (model["projectID"].asInt64() == 16 ? model["number"].isIntegral() &&
                                                      model["number"].asInt64() == static_cast<Json::Int64>(modelNumber)
                                                : model["projectID"].asInt64() == static_cast<Json::Int64>(projectId))
            selected = &model;
    }
    if (!selected)
        throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND,
                               L"Некорректный состав архива: не удалось найти прошивки для данной модели ККТ");

    // Every image of the model is read and checked before the first one is flashed.
    std::vector<std::pair<std::wstring, Utils::CmdBuf>> images;
    const Json::Value files = (*selected)["files"];
    for (Json::ArrayIndex i = 0; files.isArray() && i < files.size(); ++i) {
        std::string name = files[i].isObject() && files[i]["path"].isString() ? files[i]["path"].asString() : "";
        for (std::size_t at; (at = name.find("./")) != std::string::npos;)
            name.erase(at, 2);
        const std::wstring wideName = Utils::Encodings::to_wchar(name, Utils::Encodings::UTF8);
        const ZipFile::ZipFileInfo entry = zip.findFile(wideName);
        if (entry.name.empty() || entry.name != name)
            archiveError(L"Некорректный состав архива: не удалось найти в архиве файл %ls", wideName);
        Utils::CmdBuf image;
        if (!readArchiveEntry(zip, entry, image) || image.empty())
            archiveError(L"Некорректный состав архива: не удалось распаковать файл %ls", wideName);
        images.emplace_back(wideName, std::move(image));
    }

    for (const auto &[name, image] : images) {
        Logger::instance()->info(FLASH_TAG, L"Начинам прошивку %ls", name.c_str());
        doFlashFirmware(image, FIRMWARE_MAIN, waitForReboot);
        Utils::TimeUtils::msleep(m_timings.firmwareRestartMs);
        Logger::instance()->info(FLASH_TAG, L"Восстанавливаем связь после перепрошивки...");
        const std::uint64_t start = Utils::TimeUtils::tickCount();
        for (;;) {
            const Utils::Property *timeoutInput = optionalInput(input, LIBRVK_PARAM_TIMEOUT);
            const std::int64_t timeoutMs = (timeoutInput ? timeoutInput->asInteger() : 300) * 1000;
            if (static_cast<std::int64_t>(Utils::TimeUtils::tickCount() - start) >= timeoutMs)
                throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION,
                                       L"Не удалось восстановить связь с ККТ после перепрошивки");
            try {
                m_low->close();
                m_low->open();
                const std::vector<std::string> versions = doGetFirmwareVersions();
                const int model = ProtocolModels::ecrModelToDriver(
                    versions.empty() ? 0 : static_cast<int>(std::strtol(versions[0].c_str(), nullptr, 10)));
                Logger::instance()->info(FLASH_TAG, L"Связь восстановлена ...");
                if (model == 0)
                    throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION,
                                           L"Не удалось восстановить связь с ККТ после перепрошивки");
                break;
            } catch (const Utils::Exception &error) {
                if (error.code() == LIBRVK_ERROR_NO_CONNECTION &&
                    error.description() == L"Не удалось восстановить связь с ККТ после перепрошивки")
                    throw;
                Logger::instance()->info(FLASH_TAG, L"Неудача при восстановлении связи ... (%d - %ls)", error.code(),
                                         error.description().c_str());
                Utils::TimeUtils::msleep(m_timings.firmwareRetryMs);
            }
        }
    }
    m_low->needReinit();
}

namespace {

// Restarts the framing layer's poll thread when the flashing ends, however it ends.
class PollingPause {
public:
    explicit PollingPause(Orbek50LowTransport *low) : m_low(low) { m_low->deactivate(false); }
    ~PollingPause() { m_low->activate(); }
    PollingPause(const PollingPause &) = delete;
    PollingPause &operator=(const PollingPause &) = delete;

private:
    Orbek50LowTransport *m_low;
};

}

void Orbek50FiscalPrinter::doFlashFirmware(const Utils::CmdBuf &image, int dataType, bool)
{
    if (image.empty())
        throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, L"Файл ПО пуст");
    bool bootChannel = true;
    try {
        queryBoot(static_cast<char>(0xE4), '1', Utils::CmdBuf());
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
        bootChannel = false;
    }
    PollingPause pause(m_low.get());
    if (!bootChannel) {
        if (dataType == FIRMWARE_MAIN) {
            doFlashMainFirmware(image, false);
        } else if (dataType == FIRMWARE_DATA || dataType == FIRMWARE_SCRIPTS) {
            for (std::size_t offset = 0; offset < image.size(); offset += FLASH_BLOCK_BYTES) {
                Fields fields = {Orbek50Fields::decimal(static_cast<long long>(offset)),
                                 image.mid(offset, FLASH_BLOCK_BYTES)};
                if (dataType == FIRMWARE_SCRIPTS)
                    fields.push_back(Orbek50Fields::decimal(static_cast<long long>(image.size())));
                querySystem('+', dataType == FIRMWARE_SCRIPTS ? 'H' : 'I', fields, 0, -1, 0, true);
            }
            if (dataType == FIRMWARE_SCRIPTS)
                restartAfterFlash();
        }
        return;
    }

    const BootInfo info = parseBootInfo(queryBoot(static_cast<char>(0xE4), '3', Utils::CmdBuf()));
    // Only an image that fits the flash area is written: one cut at the area's end would
    // leave the register with a broken firmware.
    if (image.size() > info.length)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, L"Образ ПО больше области прошивки ККТ");
    for (std::uint64_t address = info.base; address < static_cast<std::uint64_t>(info.base) + info.length;) {
        const std::size_t offset = static_cast<std::size_t>(address - info.base);
        const std::size_t n = std::min(image.size() - offset, FLASH_BLOCK_BYTES);
        if (n == 0)
            break;
        Utils::CmdBuf block;
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<unsigned char>((address >> (8 * i)) & 0xFF));
        block.append(image.mid(offset, n));
        queryBoot(static_cast<char>(0xE7), '3', block);
        address += n;
    }
    try {
        queryBoot(static_cast<char>(0xEE), '1', Utils::CmdBuf(), -1, QUERY_NO_ANSWER);
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NO_CONNECTION)
            throw;
    }
    Utils::TimeUtils::msleep(100);
}

void Orbek50FiscalPrinter::restartAfterFlash()
{
    try {
        querySystem('+', '!', {}, 0, -1, QUERY_NO_ANSWER | QUERY_RESTARTS_DEVICE);
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NO_CONNECTION)
            throw;
    }
}

void Orbek50FiscalPrinter::doFlashMainFirmware(const Utils::CmdBuf &image, bool reportProgress)
{
    querySystem('+', '@');
    std::size_t block = 0;
    for (std::size_t offset = 0; offset < image.size(); offset += FLASH_BLOCK_BYTES, ++block) {
        querySystem('+', 'A', {Orbek50Fields::decimal(static_cast<long long>(offset)), image.mid(offset, FLASH_BLOCK_BYTES)},
                    0, -1, 0, true);
        if (reportProgress && updaterWorker && block % 100 == 0)
            updaterWorker->sendUpdateStatus(m_serialNumber,
                                            static_cast<double>(offset) / static_cast<double>(image.size()) * 0.7,
                                            L"Идет загрузка ПО ККТ");
    }
    try {
        querySystem('+', 'E');
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
    restartAfterFlash();
    if (reportProgress && updaterWorker)
        updaterWorker->sendUpdateStatus(m_serialNumber, 0.8, L"ККТ перезагружается");
}

}
