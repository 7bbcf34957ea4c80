#include "utils/json_log_mask.h"

#include <algorithm>
#include <cctype>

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

// A whole number of a JSON value, or -1.
long long numberOf(const Json::Value &value)
{
    return value.isIntegral() && value.asLargestInt() >= 0 ? value.asLargestInt() : -1;
}

// Parameter entries of a request or an answer ({"n", "v"} of the remote driver server, {"id",
// "value"} of the register's driver service): the value of the setting when the entries name
// a secret setting.
void maskSecretSettingEntries(Json::Value &entries, const char *idKey, const char *valueKey)
{
    bool secret = false;
    for (const Json::Value &entry : entries)
        if (entry.isObject() && numberOf(entry[idKey]) == LIBRVK_PARAM_SETTING_ID
            && SecretSettings::isSecret(numberOf(entry[valueKey])))
            secret = true;
    if (!secret)
        return;
    for (Json::Value &entry : entries)
        if (entry.isObject() && numberOf(entry.get(idKey, Json::Value())) == LIBRVK_PARAM_SETTING_VALUE
            && entry.isMember(valueKey))
            entry[valueKey] = JsonLogMask::MASK;
}

// Keys inside these objects are all personal data.
bool isPersonalObject(const std::string &key)
{
    const std::string name = lower(key);
    return name == "clientinfo" || name == "buyer" || name == "customer";
}

}

const char *const JsonLogMask::MASK = "***";

bool JsonLogMask::isSecretKey(const std::string &key)
{
    const std::string name = lower(key);
    if (name == "pin")
        return true;
    return std::any_of(std::begin(SECRET_PARTS), std::end(SECRET_PARTS),
                       [&](const char *part) { return name.find(part) != std::string::npos; });
}

bool JsonLogMask::isPersonalKey(const std::string &key)
{
    const std::string name = lower(key);
    return std::any_of(std::begin(PERSONAL_KEYS), std::end(PERSONAL_KEYS), [&](const char *k) { return name == k; });
}

bool JsonLogMask::isPersonalParameter(int id)
{
    return std::find(std::begin(PERSONAL_TAGS), std::end(PERSONAL_TAGS), id) != std::end(PERSONAL_TAGS);
}

void JsonLogMask::mask(Json::Value &value)
{
    if (value.isArray()) {
        maskSecretSettingEntries(value, "n", "v");
        maskSecretSettingEntries(value, "id", "value");
        for (Json::Value &element : value)
            mask(element);
        return;
    }
    if (!value.isObject())
        return;
    // A setting by its number, as the settings tasks give and answer it.
    if (value.isMember("key") && value.isMember("value") && SecretSettings::isSecret(numberOf(value["key"])))
        value["value"] = MASK;
    for (const std::string &key : value.getMemberNames()) {
        Json::Value &member = value[key];
        if (isPersonalObject(key) && member.isObject()) {
            for (const std::string &inner : member.getMemberNames())
                member[inner] = MASK;
        } else if (isSecretKey(key) || isPersonalKey(key)) {
            member = MASK;
        } else {
            mask(member);
        }
    }
}

std::wstring JsonLogMask::masked(const std::wstring &text)
{
    Json::Value root;
    if (JsonUtils::parse(Encodings::to_char(text, Encodings::UTF8), root) && (root.isObject() || root.isArray())) {
        mask(root);
        return JsonUtils::jsonToStringFast(root);
    }
    const std::string name = lower(Encodings::to_char(text, Encodings::UTF8));
    const bool sensitive =
        std::any_of(std::begin(PERSONAL_KEYS), std::end(PERSONAL_KEYS), [&](const char *k) { return name.find(k) != std::string::npos; }) ||
        std::any_of(std::begin(SECRET_PARTS), std::end(SECRET_PARTS), [&](const char *k) { return name.find(k) != std::string::npos; }) ||
        name.find("\"pin\"") != std::string::npos;
    return sensitive ? std::wstring(L"<текст с личными данными или паролями не показан>") : text;
}

}
