#include "messages/Localizer.h"

#include "messages/GeneratedTables.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <locale>
#include <span>

namespace oxdrv {
namespace {

enum class Column { Ru, En };

TextTable pairTable(std::span<const tables::TextPairRow> rows, Column column)
{
    TextTable table;
    table.max_load_factor(1.0f);
    for (const auto& row : rows) {
        const char* text = column == Column::Ru ? row.ru : row.en;
        if (text)
            table.emplace(row.key, text);
    }
    return table;
}

TextTable textTable(std::span<const tables::TextRow> rows)
{
    TextTable table;
    table.max_load_factor(1.0f);
    for (const auto& row : rows)
        table.emplace(row.key, row.text);
    return table;
}

const char* lookup(const TextTable& table, int key, const char* fallback)
{
    const auto found = table.find(key);
    return found == table.end() ? fallback : found->second;
}

// One lookup for every name table: the language's table, else its default.
const char* tGetFromMap(int key, const TextTable& en, const TextTable& ru, const char* enDefault, const char* ruDefault,
                        MessagesLanguage lang)
{
    return lang == MessagesLanguage::ru ? lookup(ru, key, ruDefault) : lookup(en, key, enDefault);
}

MessagesLanguage systemLocale()
{
    try {
        return languageFromLocale(std::locale("").name());
    } catch (const std::exception&) {
        return MessagesLanguage::ru;
    }
}

} // namespace

int languageFromText(const char* value)
{
    if (!value)
        return -1;
    const std::string text(value);
    if (text.find("ru") != std::string::npos)
        return MessagesLanguage::ru;
    if (text.find("en") != std::string::npos)
        return MessagesLanguage::en;
    return -1;
}

MessagesLanguage languageFromLocale(const std::string& name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("ru", 0) == 0 ? MessagesLanguage::ru : MessagesLanguage::en;
}

MessagesLanguage Localizer::currentLang()
{
    static const int forced = languageFromText(std::getenv("OXDRV_LANG"));
    if (forced >= 0)
        return static_cast<MessagesLanguage>(forced);
    static const MessagesLanguage system = systemLocale();
    return system;
}

const char* Localizer::ru_unknownError() { return "Неопознанная ошибка"; }
const char* Localizer::en_unknownError() { return "Unknown error"; }

const TextTable& Localizer::ru_errors() { static const TextTable t = pairTable(tables::errors(), Column::Ru); return t; }
const TextTable& Localizer::en_errors() { static const TextTable t = pairTable(tables::errors(), Column::En); return t; }
const TextTable& Localizer::ru_FsErrors() { static const TextTable t = pairTable(tables::fsErrors(), Column::Ru); return t; }
const TextTable& Localizer::en_FsErrors() { static const TextTable t = pairTable(tables::fsErrors(), Column::En); return t; }
const TextTable& Localizer::current_ru_FsErrors() { static const TextTable t = textTable(tables::currentRuFsErrors()); return t; }
const TextTable& Localizer::ru_commonFmtMessages() { static const TextTable t = pairTable(tables::fmtMessages(), Column::Ru); return t; }
const TextTable& Localizer::en_commonFmtMessages() { static const TextTable t = pairTable(tables::fmtMessages(), Column::En); return t; }
const TextTable& Localizer::ru_DeviceModes() { static const TextTable t = pairTable(tables::deviceModes(), Column::Ru); return t; }
const TextTable& Localizer::en_DeviceModes() { static const TextTable t = pairTable(tables::deviceModes(), Column::En); return t; }
const TextTable& Localizer::ru_DeviceSubModes() { static const TextTable t = pairTable(tables::deviceSubmodes(), Column::Ru); return t; }
const TextTable& Localizer::en_DeviceSubModes() { static const TextTable t = pairTable(tables::deviceSubmodes(), Column::En); return t; }
const TextTable& Localizer::ru_cashRegisters() { static const TextTable t = pairTable(tables::cashRegisters(), Column::Ru); return t; }
const TextTable& Localizer::en_cashRegisters() { static const TextTable t = pairTable(tables::cashRegisters(), Column::En); return t; }
const TextTable& Localizer::fr_command_names() { static const TextTable t = textTable(tables::commandNames()); return t; }

const char* Localizer::getErrorMessage(ErrorCode code, MessagesLanguage lang)
{
    if (lang == MessagesLanguage::ru) {
        for (const TextTable* table : {&current_ru_FsErrors(), &ru_FsErrors(), &ru_errors()})
            if (const char* text = lookup(*table, code, nullptr))
                return text;
        return ru_unknownError();
    }
    for (const TextTable* table : {&en_FsErrors(), &en_errors()})
        if (const char* text = lookup(*table, code, nullptr))
            return text;
    return en_unknownError();
}

const char* Localizer::commonMessageText(FmtMessage message, MessagesLanguage lang)
{
    return lookup(lang == MessagesLanguage::ru ? ru_commonFmtMessages() : en_commonFmtMessages(), static_cast<int>(message),
                  nullptr);
}

const char* Localizer::deviceModeName(int mode, MessagesLanguage lang)
{
    return tGetFromMap(mode, en_DeviceModes(), ru_DeviceModes(), "Unknown device mode", "Неизвестный режим", lang);
}

const char* Localizer::deviceSubModeName(int submode, MessagesLanguage lang)
{
    return tGetFromMap(submode, en_DeviceSubModes(), ru_DeviceSubModes(), "Unknown device advanced mode",
                       "'Неизвестный подрежим устройства", lang);
}

const char* Localizer::cashRegisterName(int number, MessagesLanguage lang)
{
    return tGetFromMap(number, en_cashRegisters(), ru_cashRegisters(), en_unknownError(), ru_unknownError(), lang);
}

const char* Localizer::commandName(unsigned code, MessagesLanguage lang)
{
    return tGetFromMap(static_cast<int>(code), fr_command_names(), fr_command_names(), "Unknown command",
                       "Неизвестная команда", lang);
}

} // namespace oxdrv
