#pragma once

#include "utils/property.h"

namespace Rvk10::Utils {

// A text parameter. Read as a number it is parsed as a decimal number; read as bytes it is
// hexadecimal byte text separated by single spaces.
class StringProperty : public Property {
public:
    StringProperty(int id, const std::wstring &value, bool printable = true, bool user = false);

    int type() const override { return String; }
    int subType() const override { return 0; }
    std::uint32_t asInteger() const override;
    std::int64_t asTime_t() const override;
    double asDouble() const override;
    bool asBool() const override;
    std::wstring asString() const override { return m_value; }
    CmdBuf asArrayWithEncoding(Encodings::Encoding encoding) const override;
    std::wstring printableText() const override;
    Property *copy() const override;

    const std::wstring &str() const { return m_value; }

protected:
    CmdBuf byteForm() const override;

private:
    std::wstring m_value;
};

}
