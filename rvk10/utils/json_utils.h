#pragma once

#include <json/value.h>
#include <string>

namespace Rvk10::Utils::JsonUtils {

// Typed members of a JSON object. The forms with a default answer the default for an absent
// member and throw InvalidJsonValueTypeException for a member of the wrong type; the required
// forms throw JsonValueNotFoundException for an absent or unreadable member.
int parseInt(const Json::Value &object, const std::wstring &name, int defaultValue);
int parseInt(const Json::Value &object, const std::wstring &name);
unsigned int parseUInt(const Json::Value &object, const std::wstring &name, int defaultValue);
unsigned int parseUInt(const Json::Value &object, const std::wstring &name);
bool parseBoolean(const Json::Value &object, const std::wstring &name, bool defaultValue);
bool parseBoolean(const Json::Value &object, const std::wstring &name);
std::wstring parseString(const Json::Value &object, const std::wstring &name, const std::wstring &defaultValue);
std::wstring parseString(const Json::Value &object, const std::wstring &name);
double parseDouble(const Json::Value &object, const std::wstring &name, double defaultValue);
double parseDouble(const Json::Value &object, const std::wstring &name);

std::wstring makePath(const std::wstring &parent, const std::wstring &name);
std::wstring jsonToStringStyled(const Json::Value &value);
std::wstring jsonToStringFast(const Json::Value &value);
std::string jsonToCStringFast(const Json::Value &value);

// The JSON text parsed into root; false with the reader's messages on a fault, also for a
// text nested deeper than the reader takes.
bool parse(const std::string &text, Json::Value &root, std::string *errors = nullptr, bool collectComments = false);

}
