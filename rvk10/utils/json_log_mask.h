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
// entries whose setting number is one) become "***".
class JsonLogMask {
public:
    static const char *const MASK;

    // The text with those values masked; a text that is not JSON and names such a key is not
    // shown at all.
    static std::wstring masked(const std::wstring &text);
    // The same of a UTF-8 text, in UTF-8.
    static std::string maskedUtf8(const std::string &text);
    // Masks in place.
    static void mask(Json::Value &value);
    static bool isSecretKey(const std::string &key);
    static bool isPersonalKey(const std::string &key);
    // Parameter ids whose values are a buyer's personal data (fiscal tags 1008, 1227, 1228,
    // 1243-1246, 1254, 1256).
    static bool isPersonalParameter(int id);
};

}
