#pragma once

#include "utils/property.h"

namespace Rvk10::Utils {

// A date and time: signed 64-bit seconds since 1970-01-01 00:00:00 read as UTC (a wall-clock
// value without a zone).
class DateTimeProperty : public Property {
public:
    DateTimeProperty(int id, std::int64_t value, bool printable = true, bool user = false);

    int type() const override { return DateTime; }
    int subType() const override { return 0; }
    std::uint32_t asInteger() const override { return static_cast<std::uint32_t>(m_value); }
    std::int64_t asTime_t() const override { return m_value; }
    double asDouble() const override { return static_cast<double>(m_value); }
    bool asBool() const override { return m_value != 0; }
    std::wstring asString() const override;
    Property *copy() const override;

protected:
    CmdBuf byteForm() const override;

private:
    std::int64_t m_value;
};

}
