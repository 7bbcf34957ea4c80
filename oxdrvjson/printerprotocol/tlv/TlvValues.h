#pragma once
// Details of fiscal documents as TLV values: a 16-bit tag, a 16-bit length
// and a value whose form depends on the tag.

#include "io/Encodings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxdrv::tlv {

using Bytes = std::vector<std::uint8_t>;

class AbstractTLV {
public:
    explicit AbstractTLV(std::uint16_t tag) : tag_(tag) {}
    virtual std::uint16_t len() const = 0;
    virtual Bytes data() const = 0;
    // The row's print function, or text(); throws LogicException for an unknown tag.
    virtual std::string toString() const;
    virtual ~AbstractTLV();
    virtual std::string text() const = 0;

    std::uint16_t tag() const { return tag_; }

private:
    std::uint16_t tag_;
};

template <class T>
class UintTLV : public AbstractTLV {
public:
    UintTLV(std::uint16_t tag, T value) : AbstractTLV(tag), value_(value) {}
    std::uint16_t len() const override { return sizeof(T); }
    Bytes data() const override
    {
        Bytes out(sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value_) >> (8 * i));
        return out;
    }
    std::string text() const override { return std::to_string(value_); }
    T value() const { return value_; }

private:
    T value_;
};

class UnixTimeTLV : public UintTLV<unsigned int> {
public:
    UnixTimeTLV(std::uint16_t tag, unsigned int seconds) : UintTLV(tag, seconds) {}
    std::string text() const override;
};

class VlnTlv : public AbstractTLV {
public:
    VlnTlv(std::uint16_t tag, std::uint64_t value) : AbstractTLV(tag), value_(value) {}
    std::uint16_t len() const override;
    Bytes data() const override;
    std::string text() const override { return std::to_string(value_); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_;
};

class FvlnTLV : public VlnTlv {
public:
    FvlnTLV(std::uint16_t tag, std::uint64_t digits, std::uint8_t point, double display)
        : VlnTlv(tag, digits), point_(point), display_(display)
    {
    }
    std::uint16_t len() const override { return static_cast<std::uint16_t>(1 + VlnTlv::len()); }
    Bytes data() const override;
    std::string text() const override;

private:
    std::uint8_t point_;
    double display_;
};

class StringTLV : public AbstractTLV {
public:
    StringTLV(std::uint16_t tag, oxtools::cp866_string value) : AbstractTLV(tag), value_(std::move(value)) {}
    std::uint16_t len() const override { return static_cast<std::uint16_t>(value_.size()); }
    Bytes data() const override { return Bytes(value_.begin(), value_.end()); }
    std::string text() const override { return oxtools::Encodings::cp866_to_utf8(value_); }
    std::string value() const { return std::string(value_.data(), value_.size()); }

    // A text detail from UTF-8: converted to code page 866 and filled up as
    // the tag's row says.
    static std::unique_ptr<StringTLV> make_taginfo_tlv(std::uint16_t tag, const std::string& utf8Text);

private:
    oxtools::cp866_string value_;
};

class ByteArrayTLV : public AbstractTLV {
public:
    ByteArrayTLV(std::uint16_t tag, Bytes value) : AbstractTLV(tag), value_(std::move(value)) {}
    std::uint16_t len() const override { return static_cast<std::uint16_t>(value_.size()); }
    Bytes data() const override { return value_; }
    std::string text() const override;
    const Bytes& value() const { return value_; }

private:
    Bytes value_;
};

class Stlv : public AbstractTLV {
public:
    explicit Stlv(std::uint16_t tag) : AbstractTLV(tag) {}
    void add(std::unique_ptr<AbstractTLV> member) { members_.push_back(std::move(member)); }
    const std::vector<std::unique_ptr<AbstractTLV>>& members() const { return members_; }
    std::uint16_t len() const override;
    Bytes data() const override;
    std::string text() const override;

private:
    std::vector<std::unique_ptr<AbstractTLV>> members_;
};

struct TLVUtil {
    static Bytes toByteValue(std::uint64_t value, std::uint16_t size);
    static Bytes asByteArray(const AbstractTLV& tlv);
};

template <class T>
std::string to_string_precision(T x, int n);

} // namespace oxdrv::tlv
