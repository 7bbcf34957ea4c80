#pragma once

#include "utils/string_property.h"

namespace Json {
class Value;
}

namespace Rvk10::Utils {

// A text parameter holding JSON; the log shows it indented. Its copy is a plain text parameter.
class JsonProperty : public StringProperty {
public:
    JsonProperty(int id, const std::wstring &text, bool printable = true, bool user = false);
    JsonProperty(int id, const Json::Value &value, bool printable = true, bool user = false);

    std::wstring printableText() const override;
    Property *copy() const override;
};

}
