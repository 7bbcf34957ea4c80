// The settings the driver keeps for a protocol 5.0 device on the host: one JSON file per device
// in the tables folder, named by the device's serial number, with its defaults. A file that
// does not parse is moved aside (and logged) before the defaults are written, so nothing of it is
// lost; a device whose serial number is empty or not a plain run of letters and digits gets no
// file (its settings live in memory only).
#include "protocol50/orbek50_fiscal_printer.h"
#include "protocol50/orbek50_json_settings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <json/value.h>
#include <json/writer.h>

#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/os_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The settings the driver keeps for a device, with their defaults.
void addJsonDefaults(Json::Value &settings)
{
    const std::pair<int, Json::Value> defaults[] = {
        {SETTING_USER_PAYMENT_1, 1}, {SETTING_USER_PAYMENT_2, 1}, {SETTING_USER_PAYMENT_3, 1},
        {SETTING_USER_PAYMENT_4, 1}, {SETTING_USER_PAYMENT_5, 1},
        {SETTING_DEFAULT_OPERATOR, "\xD0\xA1\xD0\x98\xD0\xA1. \xD0\x90\xD0\x94\xD0\x9C\xD0\x98\xD0\x9D\xD0\x98\xD0\xA1"
                                   "\xD0\xA2\xD0\xA0\xD0\x90\xD0\xA2\xD0\x9E\xD0\xA0"},
        {SETTING_DEFAULT_OPERATOR_VATIN, ""}, {SETTING_USE_SECTIONS, 0}, {SETTING_OPEN_DRAWER_ON_CLOSE, 1},
        {SETTING_NOT_OPEN_DRAWER_NONCASH, 0}, {SETTING_OPERATOR_PREFIX, ""},
    };
    if (!settings.isObject())
        settings = Json::Value(Json::objectValue);
    for (const auto &entry : defaults) {
        const std::string key = std::to_string(entry.first);
        if (!settings.isMember(key))
            settings[key] = entry.second;
    }
}

std::wstring wide(const std::string &text)
{
    return Utils::Encodings::to_wchar(text, Utils::Encodings::UTF8);
}

// Moves a file that does not parse to "<name>.unreadable" (or ".unreadable.N" beside earlier
// ones); false when it could not be moved.
bool moveAside(const std::string &file)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string target = file + ".unreadable" + (attempt ? "." + std::to_string(attempt) : "");
        std::error_code error;
        if (std::filesystem::exists(target, error))
            continue;
        std::filesystem::rename(file, target, error);
        if (error)
            return false;
        Logger::instance()->error(FiscalPrinter::TAG, L"Локальные настройки сохранены в [%ls]", wide(target).c_str());
        return true;
    }
    return false;
}

}

bool Orbek50FiscalPrinter::isSerialFileName(const std::wstring &serial)
{
    if (serial.empty() || serial.size() > 64)
        return false;
    for (wchar_t c : serial)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')))
            return false;
    return true;
}

std::string Orbek50FiscalPrinter::tablesFilePath()
{
    if (m_serialNumber.empty()) {
        try {
            doGetDeviceInfo();
        } catch (const Utils::Exception &error) {
            Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка запроса ЗН при чтении локальных настроек - %d/%d",
                                      error.code(), error.extendedCode());
        }
    }
    if (!isSerialFileName(m_serialNumber))
        return std::string();
    // The tables folder is named relative to the driver's documents folder.
    return Utils::OSUtils::documentsFilePath(
        (Utils::OSUtils::tablesDirectory() / filesystem::path(m_serialNumber + L".json")).str());
}

void Orbek50FiscalPrinter::loadJsonSettings()
{
    Json::Value settings;
    const std::string file = tablesFilePath();
    bool writable = !file.empty();
    Logger::instance()->info(FiscalPrinter::TAG, L"Читаем локальные настройки из [%ls]", wide(file).c_str());
    std::ifstream in(file, std::ios::binary);
    const bool found = writable && in;
    if (found) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::size_t end = text.find('\xFF');
        if (end != std::string::npos)
            text.resize(end);
        Logger::instance()->info(FiscalPrinter::TAG, L"Прочитаны настройки: [%ls]", wide(text).c_str());
        std::string errors;
        // A text that parses but is no object holds no settings either, and may hold what the
        // user wrote: it is kept aside as well. Its comments stay with the settings.
        const bool parsed = Utils::JsonUtils::parse(text, settings, &errors, true);
        if (!parsed || !settings.isObject()) {
            Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка разбора локальных настроек (%ls)",
                                      parsed ? L"не объект JSON" : wide(errors).c_str());
            // The file stays as it was, beside the new one; without that it is not written over.
            settings = Json::Value();
            writable = moveAside(file);
        }
    }
    addJsonDefaults(settings);
    jsonSettings = std::make_unique<Json::Value>(settings);
    if (!found)
        Logger::instance()->info(FiscalPrinter::TAG, L"Файл пустой, созданы настройки по умолчанию: [%ls]",
                                 wide(jsonSettingsText()).c_str());
    if (writable)
        writeJsonSettingsFile(file);
}

std::string Orbek50FiscalPrinter::jsonSettingsText() const
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    return Json::writeString(builder, *jsonSettings);
}

void Orbek50FiscalPrinter::writeJsonSettingsFile(const std::string &file)
{
    // A disk that fills up meanwhile leaves the settings as they were, not a file cut short.
    if (!Utils::OSUtils::replaceFileWhole(file, {jsonSettingsText()}))
        Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка записи локальных настроек в [%ls]", wide(file).c_str());
}

void Orbek50FiscalPrinter::saveJsonSettings()
{
    if (!jsonSettings) {
        loadJsonSettings();
        return;
    }
    const std::string file = tablesFilePath();
    if (!file.empty())
        writeJsonSettingsFile(file);
}

Json::Value Orbek50FiscalPrinter::readJsonSetting(int number)
{
    if (!jsonSettings)
        loadJsonSettings();
    const std::string key = std::to_string(number);
    return jsonSettings->isMember(key) ? (*jsonSettings)[key] : Json::Value();
}

void Orbek50FiscalPrinter::writeJsonSetting(int number, const Json::Value &value)
{
    if (!jsonSettings)
        loadJsonSettings();
    (*jsonSettings)[std::to_string(number)] = value;
}

void Orbek50FiscalPrinter::removeJsonSetting(int number)
{
    if (!jsonSettings)
        loadJsonSettings();
    jsonSettings->removeMember(std::to_string(number));
    saveJsonSettings();
    loadJsonSettings();
}

void Orbek50FiscalPrinter::removeJsonSettings()
{
    const std::string file = tablesFilePath();
    std::error_code error;
    if (!file.empty())
        std::filesystem::remove(file, error);
    jsonSettings.reset();
}

void Orbek50FiscalPrinter::resetJsonSettings()
{
    removeJsonSettings();
    loadJsonSettings();
}

Json::Value Orbek50FiscalPrinter::doGetJsonFwConfig()
{
    constexpr std::size_t PIECE = 1024;
    std::wstring text;
    try {
        for (std::size_t offset = 0;; offset += PIECE) {
            const Fields piece = querySystem('"', 'A', {Orbek50Fields::decimal(static_cast<long long>(offset)),
                                                        Orbek50Fields::decimal(static_cast<long long>(PIECE))});
            if (piece.empty() || piece[0].empty())
                break;
            const std::wstring part = Utils::Encodings::to_wchar(Orbek50Fields::string(piece[0]), Utils::Encodings::CP866);
            text += part;
            if (part.size() < PIECE)
                break;
        }
    } catch (const Utils::Exception &) {
        return Json::Value();
    }
    Json::Value configuration;
    if (!Utils::JsonUtils::parse(Utils::Encodings::to_char(text, Utils::Encodings::UTF8), configuration))
        return Json::Value();
    return configuration;
}

std::wstring Orbek50FiscalPrinter::jsonSettingText(int number)
{
    const Json::Value value = readJsonSetting(number);
    if (value.isString())
        return Utils::Encodings::to_wchar(value.asString(), Utils::Encodings::UTF8);
    if (value.isIntegral())
        return std::to_wstring(value.asLargestInt());
    return std::wstring();
}

}
