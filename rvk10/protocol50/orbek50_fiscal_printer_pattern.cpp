// The register's template (its own settings, registers and tags): read from a development
// file, from the copy cached by the template's hash, or from the register in blocks; its
// settings join the model's settings table where the table has no row of their number.
#include "protocol50/orbek50_fiscal_printer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// A template larger than this is not downloaded further.
constexpr std::size_t patternDownloadLimit = 4u << 20;
constexpr int patternBlockSize = 1024;

std::wstring patternPathText(const std::filesystem::path &path)
{
    return Utils::Encodings::to_wchar(path.string(), Utils::Encodings::UTF8);
}

}

void Orbek50FiscalPrinter::doGetPatternParameters()
{
    Logger *log = Logger::instance();
    // A development firmware may take its templates from the driver's home folder.
    const Fields flag = queryFiscal('2', '4', {Orbek50Fields::text("1")});
    if (Orbek50Fields::unsignedAt(flag, 1) != 0) {
        const std::filesystem::path file = (Utils::OSUtils::homeDirectory() / "default_pattern.json").str();
        std::error_code ignored;
        if (std::filesystem::exists(file, ignored)) {
            log->info(FiscalPrinter::TAG, L"В devel версии загрузку шаблонов выполняем из файла %ls",
                      patternPathText(file).c_str());
            patternParameters.loadFromFile(file.string());
            return;
        }
    }

    // The copy cached under the name of the templates' hash (hexadecimal digits only).
    std::filesystem::path cachePath;
    std::wstring cacheName;
    try {
        const Fields info = queryFiscal('Q', '1');
        if (info.size() >= 2) {
            cacheName = Utils::StringUtils::arrayToString(info[1].constData(), info[1].size(), L"");
            cachePath = (Utils::OSUtils::scriptsParamsDirectory() /
                         filesystem::path(Utils::Encodings::to_char(cacheName, Utils::Encodings::UTF8)))
                            .str();
            std::error_code ignored;
            if (!cacheName.empty() && std::filesystem::is_regular_file(cachePath, ignored)) {
                if (patternParameters.loadFromFile(cachePath.string())) {
                    log->info(FiscalPrinter::TAG, L"JSON шаблона загружен из кеша: %ls", cacheName.c_str());
                    return;
                }
                // A damaged copy is downloaded again; nothing of it stays.
                patternParameters.clear();
            }
        }
    } catch (const Utils::Exception &) {
        cacheName.clear();
    }

    std::string text;
    try {
        for (std::size_t offset = 0;; offset += patternBlockSize) {
            if (offset >= patternDownloadLimit)
                throw Utils::Exception(LIBRVK_ERROR_SCRIPTS_FAULT, std::wstring());
            const Fields block = queryFiscal('Q', '3', {Orbek50Fields::text(std::to_string(offset)),
                                                        Orbek50Fields::text(std::to_string(patternBlockSize))});
            if (block.empty() || block[0].empty())
                break;
            text.append(reinterpret_cast<const char *>(block[0].constData()), block[0].size());
        }
    } catch (const Utils::Exception &error) {
        log->info(FiscalPrinter::TAG, error.code() == LIBRVK_ERROR_SCRIPTS_FAULT
                                          ? L"Загруженные шаблоны повреждены или отсутствуют"
                                          : L"Не поддерживается в данной версии");
        return;
    }
    const std::wstring wideText = Utils::Encodings::to_wchar(text, Utils::Encodings::UTF8);
    log->info(FiscalPrinter::TAG, L"%ls", wideText.c_str());
    if (!patternParameters.loadFromString(wideText)) {
        patternParameters.clear();
        throw Utils::Exception(LIBRVK_ERROR_SCRIPTS_FAULT, L"Загруженные шаблоны повреждены или отсутствуют");
    }
    if (!cacheName.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(cachePath.parent_path(), ignored);
        std::ofstream(cachePath, std::ios::binary | std::ios::trunc) << text;
        log->info(FiscalPrinter::TAG, L"JSON шаблона сохранен в кеш: %ls", cacheName.c_str());
    }
}

Orbek50SettingDescriptor Orbek50FiscalPrinter::patternSettingDescriptor(const Scripting::PatternSettings &setting)
{
    // The template's own description in the form of the settings tables: "user:" address,
    // value kind, bits, and the choices in key order (at most 31; the position in the list is
    // the driver's value, the key's value the device's).
    const Scripting::KKTParameterDescription description = setting.toKKTParam();
    Orbek50SettingDescriptor descriptor;
    descriptor.number = description.number;
    descriptor.address = description.access;
    descriptor.valueType = description.kind;
    if (description.kind == 3) {
        descriptor.bitFirst = description.firstBit;
        descriptor.bitLast = description.lastBit;
    }
    for (const Scripting::KKTParameterDescription::Choice &choice : description.choices)
        if (choice.position >= 0)
            descriptor.values.push_back({choice.position, static_cast<int>(choice.value), choice.text});
    return descriptor;
}

char *Orbek50FiscalPrinter::getGuiPatternQueries() const
{
    const std::string text = patternParameters.registersAsStr();
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void Orbek50FiscalPrinter::mergePatternSettings()
{
    // The model's table wins over the template.
    for (std::size_t i = 0; i < patternParameters.settingsCount(); ++i) {
        const Scripting::PatternSettings *setting = patternParameters.getSettigs(i);
        if (setting && settingDescriptions.find(setting->getNumber()) == settingDescriptions.end())
            settingDescriptions.emplace(setting->getNumber(), patternSettingDescriptor(*setting));
    }
    // The settings screen shows what the register holds: the template's settings in their
    // sections, and none of the table's user-memory settings the template describes itself.
    m_guiParameters.clear();
    if (!m_settingsDescription)
        return;
    std::map<unsigned, Scripting::KKTParameterDescription> descriptions;
    for (const auto &[number, descriptor] : settingDescriptions) {
        Scripting::KKTParameterDescription description;
        description.number = number;
        description.access = descriptor.address;
        description.kind = descriptor.valueType;
        descriptions.emplace(number, description);
    }
    m_guiParameters =
        patternParameters.mergeGUISettings(reinterpret_cast<const char *>(m_settingsDescription), descriptions);
}

const char *Orbek50FiscalPrinter::getGuiParameters() const
{
    if (!m_guiParameters.empty())
        return m_guiParameters.c_str();
    return reinterpret_cast<const char *>(m_settingsDescription);
}

}
