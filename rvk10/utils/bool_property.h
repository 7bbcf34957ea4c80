#pragma once

#include "utils/property.h"

namespace Rvk10::Utils {

// A boolean parameter.
class BoolProperty : public Property {
public:
    BoolProperty(int id, bool value, bool printable = true, bool user = false);

    int type() const override { return Bool; }
    int subType() const override { return 0; }
    std::uint32_t asInteger() const override { return m_value ? 1 : 0; }
    std::int64_t asTime_t() const override { return m_value ? 1 : 0; }
    double asDouble() const override { return m_value ? 1.0 : 0.0; }
    bool asBool() const override { return m_value; }
    std::wstring asString() const override { return m_value ? L"1" : L"0"; }
    std::wstring printableText() const override { return m_value ? L"true" : L"false"; }
    Property *copy() const override;

protected:
    CmdBuf byteForm() const override;

private:
    bool m_value;
};

}
