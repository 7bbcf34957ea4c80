#include "printerprotocol/tlv/TlvValues.h"

#include "log/Log.h"
#include "printerprotocol/TimeUtil.h"
#include "printerprotocol/tlv/TagInfo.h"

#include <spdlog/logger.h>

#include <iomanip>
#include <sstream>

namespace oxdrv::tlv {

AbstractTLV::~AbstractTLV() = default;

std::string AbstractTLV::toString() const
{
    const TagInfo& info = TagInfo::getInfo(tag_);
    return info.print ? info.print(*this) : text();
}

std::string UnixTimeTLV::text() const
{
    const std::tm t = oxdrv::gmtime(static_cast<std::time_t>(value()));
    char out[32];
    std::strftime(out, sizeof out, "%d.%m.%Y %T", &t);
    return out;
}

std::uint16_t VlnTlv::len() const
{
    std::uint16_t n = 1;
    while (n < 8 && (value_ >> (8 * n)) != 0)
        ++n;
    return n;
}

Bytes VlnTlv::data() const
{
    return TLVUtil::toByteValue(value_, VlnTlv::len());
}

Bytes FvlnTLV::data() const
{
    Bytes out{point_};
    const Bytes digits = VlnTlv::data();
    out.insert(out.end(), digits.begin(), digits.end());
    return out;
}

std::string FvlnTLV::text() const
{
    return to_string_precision<long double>(display_, point_);
}

std::string ByteArrayTLV::text() const
{
    return oxtools::Encodings::data_to_hex(value_, {false, true});
}

std::uint16_t Stlv::len() const
{
    std::size_t total = 0;
    for (const auto& m : members_)
        total += m->len() + 4u;
    return static_cast<std::uint16_t>(total);
}

Bytes Stlv::data() const
{
    Bytes out;
    for (const auto& m : members_) {
        const Bytes one = TLVUtil::asByteArray(*m);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::string Stlv::text() const
{
    std::string out;
    for (const auto& m : members_)
        out += " " + m->toString() + "\n";
    if (!out.empty())
        out.pop_back();
    return out;
}

Bytes TLVUtil::toByteValue(std::uint64_t value, std::uint16_t size)
{
    Bytes out(size);
    for (std::uint16_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0);
    return out;
}

Bytes TLVUtil::asByteArray(const AbstractTLV& tlv)
{
    Bytes out = toByteValue(tlv.tag(), 2);
    const Bytes length = toByteValue(tlv.len(), 2);
    out.insert(out.end(), length.begin(), length.end());
    const Bytes value = tlv.data();
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

template <class T>
std::string to_string_precision(T x, int n)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(n) << x;
    return out.str();
}

template std::string to_string_precision<long double>(long double, int);
template std::string to_string_precision<double>(double, int);

std::unique_ptr<StringTLV> StringTLV::make_taginfo_tlv(std::uint16_t tag, const std::string& utf8Text)
{
    oxtools::cp866_string value = oxtools::Encodings::utf8_to_cp866(utf8Text);
    if (const TagInfo* info = TagInfo::find(tag)) {
        if (info->fillup)
            info->fillup(&value);
    } else {
        static const auto log = oxtools::getLog("make_taginfo_tlv");
        log->warn("tag {} not found in taginfo", tag);
    }
    return std::make_unique<StringTLV>(tag, std::move(value));
}

} // namespace oxdrv::tlv
