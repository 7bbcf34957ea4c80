#pragma once
// The tag-information table of fiscal details: name, kind, length rules and
// the print and fill-up functions of each tag.

#include "io/Encodings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxdrv::tlv {

class AbstractTLV;

enum class TagKind : std::int32_t {
    Stlv = 0, Byte = 1, UInt16 = 2, UInt32 = 3, Bits = 4, Vln = 5, Fvln = 6, UnixTime = 7, String = 8, Bytes = 9
};

using PrintFunction = std::string (*)(const AbstractTLV&);
using FillupFunction = void (*)(oxtools::cp866_string*);

struct TagInfo {
    std::uint16_t tag;
    std::uint16_t maxLength;
    TagKind kind;
    std::string fullName;
    std::string printName;
    bool fixedLength;
    PrintFunction print;
    bool money;
    FillupFunction fillup;

    // The first row of the tag; throws LogicException (11) for an unknown tag.
    static const TagInfo& getInfo(std::uint16_t tag);
    static const TagInfo* find(std::uint16_t tag);
};

const std::vector<TagInfo>& TAGINFOS();

extern const char* const CALCULATION_TYPE_FORMAT[4];
extern const char* const TAX_SYSTEMS_FORMAT[6];

std::string tag1008print(const AbstractTLV& tlv);
std::string tagMoneyPrint(const AbstractTLV& tlv);
std::string tag1054print(const AbstractTLV& tlv);
std::string tag1055print(const AbstractTLV& tlv);
std::string tag1062print(const AbstractTLV& tlv);
std::string tag1077print(const AbstractTLV& tlv);
std::string tag_1209_1189_print(const AbstractTLV& tlv);
std::string tag1205print(const AbstractTLV& tlv);

void fillupINNto12(oxtools::cp866_string* text);
void fillupSNto20(oxtools::cp866_string* text);
void fillupCountryCodeto3(oxtools::cp866_string* text);
void fillupINNto3(oxtools::cp866_string* text);

} // namespace oxdrv::tlv
