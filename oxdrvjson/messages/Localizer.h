#pragma once
// Texts of the driver in Russian and English: error codes, formatted
// messages, register modes and submodes, money registers and command names.
// The language is chosen once per process (OXDRV_LANG, else the locale).

#include "printerprotocol/ErrorCode.h"

#include <fmt/format.h>

#include <string>
#include <unordered_map>

namespace oxdrv {

enum MessagesLanguage : int { en = 0, ru = 1 };

enum class FmtMessage : int {
    CantConvert = 1,
    NoConfigKey = 2,
    BadBaudrate = 3,
    UsingDefault = 4,
    BadPort = 5,
    BadTimeout = 6,
    NotImplemented = 7,
    NotSupported = 8,
    UnknownTag = 9,
    InvalidProperty = 10,
    InvalidBmpFile = 11,
    ConnectionNotEstablished = 12,
    BadByteTimeout = 13,
    MoneyAmount = 14,
    FirmwareBugWorkaround = 15,
};

using TextTable = std::unordered_map<int, const char*>;

class Localizer {
public:
    static MessagesLanguage currentLang();
    static const char* getErrorMessage(ErrorCode code, MessagesLanguage lang);

    template <class... Args>
    static std::string getCommonMessage(FmtMessage message, MessagesLanguage lang, Args&&... args)
    {
        const char* text = commonMessageText(message, lang);
        if (!text)
            return lang == ru ? ru_unknownError() : en_unknownError();
        return fmt::format(fmt::runtime(text), std::forward<Args>(args)...);
    }

    static const char* ru_unknownError();
    static const char* en_unknownError();

    // Names by number, with the defaults the callers show for unknown keys.
    static const char* deviceModeName(int mode, MessagesLanguage lang);
    static const char* deviceSubModeName(int submode, MessagesLanguage lang);
    static const char* cashRegisterName(int number, MessagesLanguage lang);
    static const char* commandName(unsigned code, MessagesLanguage lang);

    static const TextTable& ru_errors();
    static const TextTable& en_errors();
    static const TextTable& ru_FsErrors();
    static const TextTable& en_FsErrors();
    static const TextTable& current_ru_FsErrors();
    static const TextTable& ru_commonFmtMessages();
    static const TextTable& en_commonFmtMessages();
    static const TextTable& ru_DeviceModes();
    static const TextTable& en_DeviceModes();
    static const TextTable& ru_DeviceSubModes();
    static const TextTable& en_DeviceSubModes();
    static const TextTable& ru_cashRegisters();
    static const TextTable& en_cashRegisters();
    static const TextTable& fr_command_names();

private:
    static const char* commonMessageText(FmtMessage message, MessagesLanguage lang);
};

// Language of a value of OXDRV_LANG: ru, en, or none (-1) when neither is named.
int languageFromText(const char* value);
// Language of a locale name: Russian for names beginning with "ru".
MessagesLanguage languageFromLocale(const std::string& name);

} // namespace oxdrv
