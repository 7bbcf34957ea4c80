#include "printerprotocol/tlv/TagInfo.h"

#include "log/Log.h"
#include "messages/GeneratedTables.h"
#include "messages/Localizer.h"
#include "printerprotocol/Exception.h"
#include "printerprotocol/tlv/TlvValues.h"

#include <spdlog/logger.h>

#include <optional>
#include <unordered_map>

namespace oxdrv::tlv {

const char* const CALCULATION_TYPE_FORMAT[4] = {"Приход", "Возврат прихозда", "Расход", "Возврат расхода"};
const char* const TAX_SYSTEMS_FORMAT[6] = {"ОСН", "УСН доход", "УСН доход - расход", "ЕНВД", "ЕСН", "Патент"};

namespace {

std::optional<std::uint64_t> numberOf(const AbstractTLV& tlv)
{
    if (auto v = dynamic_cast<const UintTLV<unsigned char>*>(&tlv))
        return v->value();
    if (auto v = dynamic_cast<const UintTLV<unsigned short>*>(&tlv))
        return v->value();
    if (auto v = dynamic_cast<const UintTLV<unsigned int>*>(&tlv))
        return v->value();
    if (auto v = dynamic_cast<const VlnTlv*>(&tlv))
        return v->value();
    // Any other value: its bytes as a little-endian number.
    const Bytes bytes = tlv.data();
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

std::uint64_t number(const AbstractTLV& tlv)
{
    return numberOf(tlv).value_or(0);
}

std::string joinBits(std::uint64_t value, bool firstOnly, const char* const names[], bool numbers)
{
    std::string out;
    for (int bit = 0; bit < 6; ++bit) {
        if (!(value & (std::uint64_t{1} << bit)))
            continue;
        if (!out.empty())
            out += ",";
        out += numbers ? std::to_string(bit + 1) : names[bit];
        if (firstOnly)
            break;
    }
    return out;
}

void fillup(oxtools::cp866_string* text, std::size_t width, const char* what, const char* loggerName)
{
    if (text->size() > width) {
        oxtools::getLog(loggerName)->warn("{} length can't be >{}", what, width);
        return;
    }
    text->append(width - text->size(), ' ');
}

PrintFunction printFunction(tables::TagPrint p)
{
    switch (p) {
    case tables::PrintNone: return nullptr;
    case tables::Print1008: return tag1008print;
    case tables::PrintMoney: return tagMoneyPrint;
    case tables::Print1054: return tag1054print;
    case tables::Print1055: return tag1055print;
    case tables::Print1062: return tag1062print;
    case tables::Print1077: return tag1077print;
    case tables::Print1209And1189: return tag_1209_1189_print;
    case tables::Print1205: return tag1205print;
    }
    return nullptr;
}

FillupFunction fillupFunction(tables::TagFillup f)
{
    switch (f) {
    case tables::FillNone: return nullptr;
    case tables::FillInnTo12: return fillupINNto12;
    case tables::FillSnTo20: return fillupSNto20;
    case tables::FillCountryCodeTo3: return fillupCountryCodeto3;
    case tables::FillInnTo3: return fillupINNto3;
    }
    return nullptr;
}

} // namespace

const std::vector<TagInfo>& TAGINFOS()
{
    static const std::vector<TagInfo> rows = [] {
        std::vector<TagInfo> out;
        for (const auto& r : tables::tlvTags())
            out.push_back({r.tag, r.maxLength, static_cast<TagKind>(r.kind), r.fullName, r.printName, r.fixedLength,
                           printFunction(r.print), r.money, fillupFunction(r.fillup)});
        return out;
    }();
    return rows;
}

const TagInfo* TagInfo::find(std::uint16_t tag)
{
    static const std::unordered_map<std::uint16_t, const TagInfo*> index = [] {
        std::unordered_map<std::uint16_t, const TagInfo*> m;
        for (const auto& row : TAGINFOS())
            m.emplace(row.tag, &row); // the first row of a tag wins
        return m;
    }();
    const auto found = index.find(tag);
    return found == index.end() ? nullptr : found->second;
}

const TagInfo& TagInfo::getInfo(std::uint16_t tag)
{
    if (const TagInfo* info = find(tag))
        return *info;
    const std::string text = Localizer::getCommonMessage(FmtMessage::UnknownTag, Localizer::currentLang(), tag);
    throw LogicException(LogicError::UnknownTag, text.c_str());
}

std::string tag1008print(const AbstractTLV& tlv)
{
    const std::string value = tlv.text();
    return (value.find('@') != std::string::npos ? "ЭЛ. АДР. ПОКУПАТЕЛЯ: " : "ТЕЛ. ПОКУПАТЕЛЯ: ") + value;
}

std::string tagMoneyPrint(const AbstractTLV& tlv)
{
    const std::uint64_t v = number(tlv);
    return Localizer::getCommonMessage(FmtMessage::MoneyAmount, Localizer::currentLang(), v / 100, v % 100);
}

std::string tag1054print(const AbstractTLV& tlv)
{
    const std::uint64_t v = number(tlv);
    return v >= 1 && v <= 4 ? CALCULATION_TYPE_FORMAT[v - 1] : "Неизв. тип";
}

std::string tag1055print(const AbstractTLV& tlv)
{
    return joinBits(number(tlv), true, TAX_SYSTEMS_FORMAT, false);
}

std::string tag1062print(const AbstractTLV& tlv)
{
    return joinBits(number(tlv), false, TAX_SYSTEMS_FORMAT, false);
}

std::string tag1077print(const AbstractTLV& tlv)
{
    const Bytes b = tlv.data();
    if (b.size() < 6)
        return tlv.text();
    const std::uint32_t v = (static_cast<std::uint32_t>(b[2]) << 24) | (static_cast<std::uint32_t>(b[3]) << 16) |
                            (static_cast<std::uint32_t>(b[4]) << 8) | b[5];
    return std::to_string(v);
}

std::string tag_1209_1189_print(const AbstractTLV& tlv)
{
    switch (number(tlv)) {
    case 1: return "1.0";
    case 2: return "1.05";
    case 3: return "1.1";
    case 4: return "1.2";
    default: return std::to_string(number(tlv));
    }
}

std::string tag1205print(const AbstractTLV& tlv)
{
    const std::uint64_t v = number(tlv);
    return v == 0 ? "0" : joinBits(v, false, nullptr, true);
}

void fillupINNto12(oxtools::cp866_string* text) { fillup(text, 12, "INN", "fillupINNto12"); }
void fillupSNto20(oxtools::cp866_string* text) { fillup(text, 20, "SN", "fillupSNto20"); }
void fillupCountryCodeto3(oxtools::cp866_string* text) { fillup(text, 3, "Country code", "fillupCountryCodeto3"); }
void fillupINNto3(oxtools::cp866_string* text) { fillup(text, 3, "INN", "fillupINNto3"); }

} // namespace oxdrv::tlv
