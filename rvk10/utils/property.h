#pragma once

#include <cstdint>
#include <string>

#include "utils/cmdbuf.h"
#include "utils/encodings.h"
#include "utils/number.h"

namespace Rvk10::Utils {

// A typed parameter of a driver method: an id, a value of one of six kinds and two flags.
// Any parameter reads as any kind through fixed conversions; no getter fails.
class Property {
public:
    enum Type { Integer = 0, Double = 1, Bool = 2, String = 3, ByteArray = 4, DateTime = 5 };

    Property(int id, bool printable, bool user) : m_id(id), m_printable(printable), m_user(user) {}
    virtual ~Property() = default;

    virtual int type() const = 0;
    virtual int subType() const = 0;
    virtual std::uint32_t asInteger() const = 0;
    virtual std::int64_t asTime_t() const = 0;
    virtual double asDouble() const = 0;
    virtual bool asBool() const = 0;
    virtual std::wstring asString() const = 0;
    // Copies the first min(size, length) bytes of the byte form; returns the full length.
    virtual int asArray(unsigned char *buffer, int size) const;
    virtual CmdBuf asArray() const;
    virtual CmdBuf asArrayWithEncoding(Encodings::Encoding encoding) const;
    virtual Number asNumber() const;
    virtual Number asMoney() const;
    virtual std::wstring printableText() const;
    virtual Property *copy() const = 0;

    int id() const { return m_id; }
    bool isPrintable() const { return m_printable; }
    bool isUser() const { return m_user; }

    // The VLN form of an integer (withScale false) or the FVLN form of a decimal number.
    static CmdBuf numberToArray(const Number &number, bool withScale);

protected:
    // The parameter's byte form.
    virtual CmdBuf byteForm() const = 0;

private:
    int m_id;
    bool m_printable;
    bool m_user;
};

}
