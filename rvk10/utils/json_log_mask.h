#pragma once

#include <string>

namespace Json {
class Value;
}

namespace Rvk10::Utils {

// What of a JSON text may reach a log: a buyer's or client's personal data (the whole
// "clientInfo" object, and e-mail or phone, name, tax number, document and address keys), the
// value of every password-like key ("password", "secret", "token", a PIN) and the value of a
// secret device setting (SecretSettings: an object {"key": number, "value"}, or parameter
// entries whose setting number is one) become "***". So do the values of parameter entries
// whose id is a buyer's personal data (isPersonalParameter), and the same inside a text value
// that is itself a JSON object or array (a JSON task carried as a parameter).
class JsonLogMask {
public:
    static const char *const MASK;

    // The text with those values masked; a text that is not JSON and names such a key is not
    // shown at all.
    static std::wstring masked(const std::wstring &text);
    // The same of a UTF-8 text, in UTF-8.
    static std::string maskedUtf8(const std::string &text);
    // The same, for a text that answers a read of a secret setting: the answer does not name
    // the setting, so with secretSettingValues every setting value entry is masked. changed
    // tells whether anything was masked or hidden (a port must then write no dump of it).
    static std::wstring masked(const std::wstring &text, bool secretSettingValues, bool &changed);
    // Masks in place; true when anything was masked.
    static bool mask(Json::Value &value, bool secretSettingValues = false);
    static bool isSecretKey(const std::string &key);
    static bool isPersonalKey(const std::string &key);
    // Parameter ids whose values are a buyer's personal data (fiscal tags 1008, 1227, 1228,
    // 1243-1246, 1254, 1256).
    static bool isPersonalParameter(int id);
};

}
