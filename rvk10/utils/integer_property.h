#pragma once

#include "utils/property.h"

namespace Rvk10::Utils {

// An unsigned 32-bit integer parameter.
class IntegerProperty : public Property {
public:
    IntegerProperty(int id, std::uint32_t value, bool printable = true, bool user = false);

    int type() const override { return Integer; }
    int subType() const override { return 0; }
    std::uint32_t asInteger() const override { return m_value; }
    std::int64_t asTime_t() const override { return m_value; }
    double asDouble() const override { return m_value; }
    bool asBool() const override { return m_value != 0; }
    std::wstring asString() const override;
    Property *copy() const override;

protected:
    CmdBuf byteForm() const override;

private:
    std::uint32_t m_value;
};

}
