#include "utils/json_log_mask.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include <json/value.h>

#include "librvk10_constants.h"
#include "utils/encodings.h"
#include "utils/json_utils.h"
#include "utils/secret_settings.h"

namespace Rvk10::Utils {

namespace {

// Keys whose values are a buyer's or client's personal data, wherever they stand.
const char *const PERSONAL_KEYS[] = {"clientinfo", "buyer",   "customer",  "emailorphone", "email",    "phone",
                                     "vatin",      "address", "birthdate", "citizenship",  "identitydocumentcode",
                                     "identitydocumentdata", "customercontact", "clientcontact"};
// Parts of key names that mark a secret.
const char *const SECRET_PARTS[] = {"password", "passwd", "secret", "token", "pincode"};
const int PERSONAL_TAGS[] = {1008, 1227, 1228, 1243, 1244, 1245, 1246, 1254, 1256};

std::string lower(const std::string &text)
{
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

// The checks of a key name already in lower case.
bool secretName(const std::string &name)
{
    if (name == "pin")
        return true;
    return std::any_of(std::begin(SECRET_PARTS), std::end(SECRET_PARTS),
                       [&](const char *part) { return name.find(part) != std::string::npos; });
}

bool personalName(const std::string &name)
{
    return std::any_of(std::begin(PERSONAL_KEYS), std::end(PERSONAL_KEYS), [&](const char *k) { return name == k; });
}

// Keys inside these objects are all personal data.
bool personalObjectName(const std::string &name)
{
    return name == "clientinfo" || name == "buyer" || name == "customer";
}

const char *const hiddenText = "<текст с личными данными или паролями не показан>";

// A whole number of a JSON value, or -1.
long long numberOf(const Json::Value &value)
{
    return value.isIntegral() && value.asLargestInt() >= 0 ? value.asLargestInt() : -1;
}

// Parameter entries of a request or an answer ({"n", "v"} of the remote driver server, {"id",
// "value"} of the register's driver service): the value of the setting when the entries name
// a secret setting (or answer a read of one: secretSettingValues), and the value of each entry
// whose id is a buyer's personal data. True when anything was masked.
bool maskParameterEntries(Json::Value &entries, const char *idKey, const char *valueKey, bool secretSettingValues)
{
    bool secret = secretSettingValues;
    for (const Json::Value &entry : entries)
        if (entry.isObject() && numberOf(entry[idKey]) == LIBRVK_PARAM_SETTING_ID
            && SecretSettings::isSecret(numberOf(entry[valueKey])))
            secret = true;
    bool changed = false;
    for (Json::Value &entry : entries) {
        if (!entry.isObject() || !entry.isMember(valueKey))
            continue;
        const long long id = numberOf(entry.get(idKey, Json::Value()));
        if ((secret && id == LIBRVK_PARAM_SETTING_VALUE)
            || (id >= 0 && id <= INT_MAX && JsonLogMask::isPersonalParameter(static_cast<int>(id)))) {
            entry[valueKey] = JsonLogMask::MASK;
            changed = true;
        }
    }
    return changed;
}

// The masked compact text of a JSON text (UTF-8), or false where the text is no JSON object or
// array: then sensitive tells whether it names a personal or secret key.
bool maskedJson(const std::string &text, std::string &masked, bool &sensitive, bool secretSettingValues, bool &changed)
{
    Json::Value root;
    if (JsonUtils::parse(text, root) && (root.isObject() || root.isArray())) {
        changed = JsonLogMask::mask(root, secretSettingValues);
        // The compact text as jsonToStringFast gives it, without its line ends.
        masked = JsonUtils::jsonToCStringFast(root);
        masked.erase(std::remove(masked.begin(), masked.end(), '\n'), masked.end());
        return true;
    }
    const std::string name = lower(text);
    sensitive =
        std::any_of(std::begin(PERSONAL_KEYS), std::end(PERSONAL_KEYS), [&](const char *k) { return name.find(k) != std::string::npos; }) ||
        std::any_of(std::begin(SECRET_PARTS), std::end(SECRET_PARTS), [&](const char *k) { return name.find(k) != std::string::npos; }) ||
        name.find("\"pin\"") != std::string::npos;
    return false;
}

}

const char *const JsonLogMask::MASK = "***";

bool JsonLogMask::isSecretKey(const std::string &key)
{
    return secretName(lower(key));
}

bool JsonLogMask::isPersonalKey(const std::string &key)
{
    return personalName(lower(key));
}

bool JsonLogMask::isPersonalParameter(int id)
{
    return std::find(std::begin(PERSONAL_TAGS), std::end(PERSONAL_TAGS), id) != std::end(PERSONAL_TAGS);
}

bool JsonLogMask::mask(Json::Value &value, bool secretSettingValues)
{
    bool changed = false;
    if (value.isString()) {
        // A JSON task carried as a text (a parameter of a remote request) is masked inside.
        const char *begin = nullptr;
        const char *end = nullptr;
        if (!value.getString(&begin, &end) || begin == end || (*begin != '{' && *begin != '['))
            return false;
        std::string masked;
        bool sensitive = false;
        if (maskedJson(std::string(begin, end), masked, sensitive, false, changed)) {
            if (changed)
                value = masked;
        } else if (sensitive) {
            value = hiddenText;
            changed = true;
        }
        return changed;
    }
    if (value.isArray()) {
        changed |= maskParameterEntries(value, "n", "v", secretSettingValues);
        changed |= maskParameterEntries(value, "id", "value", secretSettingValues);
        for (Json::Value &element : value)
            changed |= mask(element, secretSettingValues);
        return changed;
    }
    if (!value.isObject())
        return false;
    // A setting by its number, as the settings tasks give and answer it.
    if (value.isMember("key") && value.isMember("value") && SecretSettings::isSecret(numberOf(value["key"]))) {
        value["value"] = MASK;
        changed = true;
    }
    // Each key's name in lower case once; the members are changed where they are.
    std::string name;
    for (auto member = value.begin(); member != value.end(); ++member) {
        name = member.name();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        Json::Value &inner = *member;
        if (personalObjectName(name) && inner.isObject()) {
            for (Json::Value &field : inner)
                field = MASK;
            changed |= !inner.empty();
        } else if (secretName(name) || personalName(name)) {
            inner = MASK;
            changed = true;
        } else {
            changed |= mask(inner, secretSettingValues);
        }
    }
    return changed;
}

std::wstring JsonLogMask::masked(const std::wstring &text)
{
    bool changed = false;
    return masked(text, false, changed);
}

std::wstring JsonLogMask::masked(const std::wstring &text, bool secretSettingValues, bool &changed)
{
    std::string masked;
    bool sensitive = false;
    changed = false;
    if (maskedJson(Encodings::to_char(text, Encodings::UTF8), masked, sensitive, secretSettingValues, changed))
        return Encodings::to_wchar(masked, Encodings::UTF8);
    changed = sensitive;
    return sensitive ? Encodings::to_wchar(hiddenText, Encodings::UTF8) : text;
}

std::string JsonLogMask::maskedUtf8(const std::string &text)
{
    std::string masked;
    bool sensitive = false;
    bool changed = false;
    if (maskedJson(text, masked, sensitive, false, changed))
        return masked;
    return sensitive ? std::string(hiddenText) : text;
}

}
