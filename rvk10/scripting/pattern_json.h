#pragma once

#include <json/value.h>
#include <stdexcept>
#include <string>

namespace Rvk10::Scripting {

// Reading the members of a device setting template. A member that is missing or null is
// absent (false); one of the wrong kind throws PatternJson::FormatError, which ends the load.
class PatternJson {
public:
    class FormatError : public std::runtime_error {
    public:
        explicit FormatError(const std::string &key) : std::runtime_error("template member of the wrong kind: " + key) {}
    };

    static bool text(const Json::Value &object, const char *key, std::string &out);
    static bool text(const Json::Value &object, const char *key, std::wstring &out);
    static bool number(const Json::Value &object, const char *key, unsigned &out);
    // The member, which must be of the kind (array or object) when present.
    static const Json::Value *member(const Json::Value &object, const char *key, Json::ValueType kind);
    // An element of a list that must be an object.
    static const Json::Value &element(const Json::Value &list, Json::ArrayIndex index, const char *key);
};

}
