#pragma once

#include <vector>

#include "utils/property.h"

namespace Rvk10::Utils {

// A byte-array parameter: read as a number the bytes are a little-endian integer (or, as a
// double, an FVLN number); read as text they are hexadecimal pairs.
class BaseArrayProperty : public Property {
public:
    BaseArrayProperty(int id, const unsigned char *data, int count, bool printable = true, bool user = false);
    BaseArrayProperty(int id, const CmdBuf &bytes, bool printable = true, bool user = false);

    int type() const override { return ByteArray; }
    std::uint32_t asInteger() const override;
    std::int64_t asTime_t() const override;
    double asDouble() const override;
    bool asBool() const override { return asInteger() != 0; }
    std::wstring asString() const override;
    std::wstring printableText() const override;
    virtual int size() const { return static_cast<int>(m_bytes.size()); }

    std::vector<unsigned char> getArray() const { return m_bytes.buffer(); }
    const CmdBuf &bytes() const { return m_bytes; }

protected:
    template<typename T>
    Property *copyAs() const
    {
        return new T(id(), m_bytes, isPrintable(), isUser());
    }
    CmdBuf byteForm() const override { return m_bytes; }
    // The bytes read as a little-endian unsigned number; only the first count bytes count.
    std::uint64_t littleEndian(std::size_t count) const;
    std::wstring hexText(std::size_t limit) const;

private:
    CmdBuf m_bytes;
};

}
