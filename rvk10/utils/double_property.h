#pragma once

#include "utils/property.h"

namespace Rvk10::Utils {

// A double parameter; its text and byte forms are those of its six-decimal value.
class DoubleProperty : public Property {
public:
    DoubleProperty(int id, double value, bool printable = true, bool user = false);

    int type() const override { return Double; }
    int subType() const override { return 0; }
    std::uint32_t asInteger() const override;
    std::int64_t asTime_t() const override;
    double asDouble() const override { return m_value; }
    bool asBool() const override;
    std::wstring asString() const override;
    Number asNumber() const override;
    Property *copy() const override;

protected:
    CmdBuf byteForm() const override;

private:
    double m_value;
};

}
