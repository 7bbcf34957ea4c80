// Fiscal details as TLV values: encodings, renderings and the tag table.
#include "printerprotocol/Exception.h"
#include "printerprotocol/tlv/TagInfo.h"
#include "printerprotocol/tlv/TlvValues.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace oxdrv::tlv;
using Bytes = std::vector<std::uint8_t>;

// Checks how fiscal details become bytes and printable text, from single numbers up to nested
// structures, and how the tag table steers both. A value object keeps its tag and its encoded
// bytes; asByteArray puts the tag and length in front, and toString renders by tag where text
// gives the plain form. Expected bytes are written out, since the byte order is part of the
// format.
TEST(Tlv, VariableLengthNumbers)
{
    EXPECT_EQ(VlnTlv(1020, 0).data(), Bytes{0x00});
    EXPECT_EQ(VlnTlv(1020, 255).data(), Bytes{0xFF});
    // Low byte first and no more bytes than needed: 255 fits in one, 256 takes two, and zero still
    // takes one.
    EXPECT_EQ(VlnTlv(1020, 256).data(), (Bytes{0x00, 0x01}));
    EXPECT_EQ(VlnTlv(1020, std::uint64_t{1} << 56).len(), 8);
    const FvlnTLV quantity(1023, 1500, 3, 1.5);
    // The first byte is the number of decimal places, 3; then 1500 = 0x05DC follows low byte
    // first.
    EXPECT_EQ(quantity.data(), (Bytes{0x03, 0xDC, 0x05}));
    EXPECT_EQ(quantity.text(), "1.500");
}

TEST(Tlv, EncodingAndPrintFunctions)
{
    const UintTLV<unsigned char> sign(1054, 1);
    // Tag 1054 is 0x041E, so the bytes are 1E 04, then the length 01 00, then the value 01.
    EXPECT_EQ(TLVUtil::asByteArray(sign), (Bytes{0x1E, 0x04, 0x01, 0x00, 0x01}));
    EXPECT_EQ(sign.toString(), "Приход");
    EXPECT_EQ(UintTLV<unsigned char>(1054, 9).toString(), "Неизв. тип");
    // Rendered as a list of set bits counted from 1: 5 has bits 0 and 2, hence "1,3". Bit 6 of 64
    // has no entry, which leaves the text empty.
    EXPECT_EQ(UintTLV<unsigned int>(1205, 5).toString(), "1,3");
    EXPECT_EQ(UintTLV<unsigned int>(1205, 64).toString(), "");
    EXPECT_EQ(UintTLV<unsigned char>(1062, 3).toString(), "ОСН,УСН доход");
    // 6 has two bits set, but this tag prints one name only, that of the lower bit.
    EXPECT_EQ(UintTLV<unsigned char>(1055, 6).toString(), "УСН доход");
    EXPECT_EQ(UintTLV<unsigned char>(1209, 4).toString(), "1.2");
    EXPECT_EQ(ByteArrayTLV(1077, Bytes{0, 0, 0x12, 0x34, 0x56, 0x78}).toString(), "305419896");
    EXPECT_EQ(ByteArrayTLV(1162, Bytes{0xAB, 0x01}).text(), "AB 01");
    EXPECT_EQ(UnixTimeTLV(1012, 0).text(), "01.01.1970 00:00:00");
    EXPECT_EQ(VlnTlv(1020, 12345).toString(), "123.45");
}

TEST(Tlv, TextDetailsAreFilledUp)
{
    const auto inn = StringTLV::make_taginfo_tlv(1018, "7700000000");
    EXPECT_EQ(inn->value(), "7700000000  ");
    oxtest::LogCapture::clear();
    const auto tooLong = StringTLV::make_taginfo_tlv(1018, "7700000000123");
    // Too long a value is logged but neither cut nor refused: all 13 characters stay, whereas 10
    // are padded to 12.
    EXPECT_EQ(tooLong->value().size(), 13u);
    EXPECT_TRUE(oxtest::LogCapture::contains("INN length can't be >12"));
    const auto email = StringTLV::make_taginfo_tlv(1008, "a@b.c");
    EXPECT_EQ(email->toString(), "ЭЛ. АДР. ПОКУПАТЕЛЯ: a@b.c");
    // The value is held in code page 866, while toString gives UTF-8 with the printed name in
    // front.
    EXPECT_EQ(StringTLV::make_taginfo_tlv(1030, "Чай")->value(), "\x97\xA0\xA9");
    oxtest::LogCapture::clear();
    // Building a value for an unknown tag only logs it; TagInfo::getInfo throws for the same tag.
    StringTLV::make_taginfo_tlv(9999, "x");
    EXPECT_TRUE(oxtest::LogCapture::contains("tag 9999 not found in taginfo"));
}

TEST(Tlv, StructuresNestTheirMembers)
{
    Stlv item(1059);
    item.add(StringTLV::make_taginfo_tlv(1030, "AB"));
    item.add(std::make_unique<VlnTlv>(1079, 100));
    // Each member adds a 4-byte header to its value, 4 + 2 and 4 + 1. The structure's own header
    // is not counted.
    EXPECT_EQ(item.len(), 4 + 2 + 4 + 1);
    EXPECT_EQ(item.data().size(), item.len());
    // Members are indented by one space and parted by a line break, with none after the last.
    EXPECT_EQ(item.text(), " AB\n 1.00");
    EXPECT_EQ(Stlv(1059).text(), "");
}

TEST(TagTable, RowsAndUnknownTags)
{
    // Changes with every row added to or removed from the table.
    EXPECT_EQ(TAGINFOS().size(), 235u);
    EXPECT_EQ(TAGINFOS().front().tag, 1);
    EXPECT_EQ(TagInfo::getInfo(1017).printName, "ИНН ОФД");
    EXPECT_TRUE(TagInfo::getInfo(1010).money);
    EXPECT_EQ(TagInfo::getInfo(1010).maxLength, 8);
    EXPECT_EQ(TagInfo::getInfo(1043).maxLength, 6);
    EXPECT_TRUE(TagInfo::getInfo(2115).fixedLength);
    try {
        TagInfo::getInfo(9999);
        FAIL();
    } catch (const oxdrv::LogicException& e) {
        EXPECT_EQ(e.code(), 11);
        EXPECT_STREQ(e.what(), "Unknown tag 9999");
    }
}
