// Byte buffers, typed parameters, parameter sets, TLV records and checksums.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/checksums.h"
#include "utils/cmdbuf.h"
#include "utils/command_result_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/json_property.h"
#include "utils/mac_property.h"
#include "utils/number.h"
#include "utils/orbek2_fn_array_property.h"
#include "utils/properties.h"
#include "utils/string_property.h"
#include "utils/tlv.h"
#include "utils/vln_property.h"

using namespace Rvk10::Utils;

namespace {

// Goes through a vector, so the list is always content: buf({7}) is one byte holding 7, while
// CmdBuf(70000) further down is a buffer of that many bytes.
CmdBuf buf(std::initializer_list<unsigned char> bytes)
{
    return CmdBuf(std::vector<unsigned char>(bytes));
}

}

TEST(CmdBuf, RangesNeverFailButElementAccessDoes)
{
    CmdBuf empty;
    EXPECT_EQ(empty.data(), nullptr);
    // A try block rather than EXPECT_THROW, because the code carried by the exception is checked
    // as well as its type.
    try {
        (void)empty[0];
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.code(), 6);
    }
    CmdBuf three = buf({1, 2, 3});
    EXPECT_THROW((void)three[3], Exception);
    EXPECT_THROW((void)three[-1], Exception);
    // Assigning zero bytes leaves the content as it was instead of clearing it, and a zero-length
    // append from the buffer's own storage changes nothing.
    three.assign(nullptr, 0);
    three.append(three.data(), 0);
    EXPECT_EQ(three, buf({1, 2, 3}));
    // Position 3 equals the size, and such an insert is ignored: it does not append. The empty
    // buffer below is the exception, where position 0 takes the byte.
    three.insert(3, static_cast<unsigned char>(9));
    EXPECT_EQ(three, buf({1, 2, 3}));
    three.insert(2, static_cast<unsigned char>(9));
    EXPECT_EQ(three, buf({1, 2, 9, 3}));
    empty.insert(0, static_cast<unsigned char>(7));
    EXPECT_EQ(empty, buf({7}));
    CmdBuf removal = buf({1, 2, 3});
    // A removal that would run past the end removes nothing; it is not cut down to the two bytes
    // left. Ending exactly at the end, as remove(1, 2) does, is accepted.
    removal.remove(1, 5);
    EXPECT_EQ(removal.size(), 3u);
    removal.remove(1, 2);
    EXPECT_EQ(removal, buf({1}));
    // Reads are cut to what exists, unlike removals: mid(2, 10) gives the last two of four bytes,
    // and a start equal to the size gives an empty buffer.
    const CmdBuf four = buf({1, 2, 3, 4});
    EXPECT_EQ(four.left(10), four);
    EXPECT_EQ(four.right(10), four);
    EXPECT_TRUE(four.mid(4, 1).empty());
    EXPECT_EQ(four.mid(2, 10), buf({3, 4}));
    EXPECT_EQ(four.find(9), -1);
    EXPECT_EQ(buf({0x41, 0x00, 0x42}).asCString().size(), 3u);
    EXPECT_EQ(CmdBuf::fromNumberString(12345), buf({0x31, 0x32, 0x33, 0x34, 0x35}));
    // A negative size surfaces as the standard library's length_error, not as the Exception that
    // element access throws.
    EXPECT_THROW(CmdBuf(-1), std::length_error);
}

TEST(Property, ConversionsOfEveryKind)
{
    struct Case {
        // Held through the base class, so that one table can mix the kinds and every call below is
        // a virtual one.
        std::shared_ptr<Property> property;
        // Negative numbers give 0 here, and so do texts such as "4294967296", one past 32 bits,
        // and "1E3".
        std::uint32_t integer;
        // Signed, and the kinds round differently: the double -3.7 is cut to -3, while the text
        // "-2.5" goes down to -3.
        std::int64_t time;
        // Raw bytes are read as a count of decimals, then a little-endian number: 02 39 30 is
        // 0x3039 = 12345 with two decimals, 123.45. The VLN has no count byte and is taken in
        // hundredths, so 39 30 gives 123.45 too.
        double number;
        // A text is false only when it reads as zero ("0.00", "-0"); the empty text and "abc" are
        // true. A double follows its six-decimal value, so 1e-7 is false although its number stays
        // 1e-7.
        bool flag;
        std::wstring text;
        // Differs from the plain text by kind: strings gain quotes, a bool becomes a word, and the
        // VLN shows its bytes in hex where the plain text shows them as characters (39 30 is
        // "90").
        std::wstring printable;
    };
    const Case cases[] = {
        {std::make_shared<IntegerProperty>(1, 300), 300, 300, 300.0, true, L"300", L"300"},
        {std::make_shared<DoubleProperty>(1, 12.5), 12, 12, 12.5, true, L"12.5", L"12.5"},
        {std::make_shared<DoubleProperty>(1, 100.0), 100, 100, 100.0, true, L"100", L"100"},
        {std::make_shared<DoubleProperty>(1, 1e-7), 0, 0, 1e-7, false, L"0", L"0"},
        {std::make_shared<DoubleProperty>(1, -3.7), 0, -3, -3.7, true, L"-3.7", L"-3.7"},
        {std::make_shared<BoolProperty>(1, true), 1, 1, 1.0, true, L"1", L"true"},
        {std::make_shared<DateTimeProperty>(1, 0), 0, 0, 0.0, false, L"1970.01.01 00:00:00", L"1970.01.01 00:00:00"},
        {std::make_shared<StringProperty>(1, L""), 0, 0, 0.0, true, L"", L"\"\""},
        {std::make_shared<StringProperty>(1, L"0.00"), 0, 0, 0.0, false, L"0.00", L"\"0.00\""},
        {std::make_shared<StringProperty>(1, L"-0"), 0, 0, 0.0, false, L"-0", L"\"-0\""},
        {std::make_shared<StringProperty>(1, L"abc"), 0, 0, 0.0, true, L"abc", L"\"abc\""},
        {std::make_shared<StringProperty>(1, L"2.9"), 2, 2, 2.9, true, L"2.9", L"\"2.9\""},
        {std::make_shared<StringProperty>(1, L"-2.5"), 0, -3, -2.5, true, L"-2.5", L"\"-2.5\""},
        {std::make_shared<StringProperty>(1, L"4294967296"), 0, 0, 4294967296.0, true, L"4294967296", L"\"4294967296\""},
        {std::make_shared<StringProperty>(1, L"1E3"), 0, 0, 1000.0, true, L"1E3", L"\"1E3\""},
        {std::make_shared<ArrayProperty>(1, CmdBuf()), 0, 0, 0.0, false, L"", L""},
        {std::make_shared<ArrayProperty>(1, buf({0x02, 0x39, 0x30})), 0x303902, 0x303902, 123.45, true, L"02 39 30", L"02 39 30"},
        {std::make_shared<VLNProperty>(1, buf({0x39, 0x30})), 0x3039, 0x3039, 123.45, true, L"90", L"39 30"},
        {std::make_shared<MACProperty>(1, buf({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})), 0x3C2B1A00, 0x5E4D3C2B1A00, 405022714650.0, true,
         L"00:1A:2B:3C:4D:5E", L"00 1A 2B 3C 4D 5E"},
        {std::make_shared<CommandResultProperty>(1, buf({0x31, 0x32})), 12, 12, 12.0, true, L"12", L"12"},
        {std::make_shared<CommandResultProperty>(1, buf({0x31, 0x32, 0x20})), 0, 0, 0.0, false, L"12 ", L"12 "},
    };
    for (const Case &c : cases) {
        const Property &p = *c.property;
        EXPECT_EQ(p.asInteger(), c.integer) << p.printableText();
        EXPECT_EQ(p.asTime_t(), c.time) << p.printableText();
        EXPECT_DOUBLE_EQ(p.asDouble(), c.number) << p.printableText();
        EXPECT_EQ(p.asBool(), c.flag) << p.printableText();
        EXPECT_EQ(p.asString(), c.text);
        EXPECT_EQ(p.printableText(), c.printable);
        // copy() returns a raw pointer that the caller must delete.
        std::unique_ptr<Property> copy(p.copy());
        EXPECT_EQ(copy->asString(), p.asString());
        EXPECT_EQ(copy->subType(), p.subType());
    }
}

// A double parameter's text is its six-decimal value without trailing zeros, and its number is
// the one that text reads back as (digits and exponent alike): the arithmetic that takes the
// number and the log that shows the text agree.
TEST(Property, DoubleTextsAndTheirNumbers)
{
    // The edges are the sixth decimal (0.0000006 rounds up to 0.000001, 1e-7 down to 0), minus
    // zero, which loses its sign, and 1e17, where the text changes to exponent form.
    const struct {
        double value;
        std::wstring text;
    } cases[] = {
        {50.0, L"50"},       {2.0, L"2"},         {16.67, L"16.67"},    {0.1, L"0.1"},
        {-0.0, L"0"},        {1e-7, L"0"},        {0.0000006, L"0.000001"}, {2.675, L"2.675"},
        {-100.5, L"-100.5"}, {1234567.125, L"1234567.125"}, {1e15, L"1000000000000000"},
        {1e17, L"1.000000000000000E+17"}, {std::nan(""), L"NaN"},
    };
    for (const auto &c : cases) {
        const DoubleProperty property(1, c.value);
        EXPECT_EQ(property.asString(), c.text);
        const Number readBack = Number::fromString(Encodings::to_char(property.asString(), Encodings::UTF8));
        const Number number = property.asNumber();
        EXPECT_EQ(number.toString(), readBack.toString()) << c.value;
        // Equal texts do not prove equal exponents or kinds, so these are compared separately.
        EXPECT_EQ(number.exponent(), readBack.exponent()) << c.value;
        EXPECT_EQ(number.kind(), readBack.kind()) << c.value;
        // Money is rounded from the decimal text: 2.675 as a double lies slightly below 2.675, so
        // rounding the binary value could give another cent.
        EXPECT_EQ(property.asMoney().toString(), readBack.round(2).toString()) << c.value;
    }
    // The text is its number's text over the range of values.
    for (double value = 1e-7; value < 2e9; value = value * 1.37 + 0.0031) {
        // Each step tries both signs and values rounded to hundredths and thousandths, the shape
        // that prices and quantities have.
        for (const double v : {value, -value, std::round(value * 100) / 100, -std::round(value * 1000) / 1000}) {
            const std::string number = Number::fromDouble(v).toString();
            // Widening character by character works because a number's text is plain ASCII. ASSERT
            // stops at the first mismatch.
            ASSERT_EQ(DoubleProperty(1, v).asString(), std::wstring(number.begin(), number.end())) << v;
        }
    }
}

TEST(Property, ByteFormsAndLongArrays)
{
    // Zero still takes one byte. A fraction puts its count of decimals first even with the flag
    // off: 1.5 becomes 01, then 15. With the flag on, whole numbers get a count of 0 as well.
    EXPECT_EQ(Property::numberToArray(Number(0), false), buf({0x00}));
    EXPECT_EQ(Property::numberToArray(Number(300), false), buf({0x2C, 0x01}));
    EXPECT_EQ(Property::numberToArray(Number::fromString("1.5"), false), buf({0x01, 0x0F}));
    EXPECT_EQ(Property::numberToArray(Number(256), true), buf({0x00, 0x00, 0x01}));
    EXPECT_EQ(BoolProperty(1, true).asArray(), buf({0x01}));
    unsigned char one = 0;
    // The return value is the full size, 2, though only the one byte that fits is written.
    EXPECT_EQ(IntegerProperty(1, 300).asArray(&one, 1), 2);
    EXPECT_EQ(one, 0x2C);
    const std::vector<unsigned char> many(200, 0xAB);
    const ArrayProperty array(1, CmdBuf(many));
    // Only 128 of the 200 bytes are shown: two digits each with 127 spaces between them make 383
    // characters, plus the four of " ...".
    EXPECT_EQ(array.printableText().size(), 128u * 3 - 1 + 4);
    EXPECT_EQ(array.printableText().substr(array.printableText().size() - 4), L" ...");
    EXPECT_EQ(Orbek2FNArrayProperty(1, CmdBuf(many)).printableText().size(), 200u * 3 - 1);
    const JsonProperty json(1, std::wstring(L"{\"a\":1}"));
    EXPECT_NE(json.printableText().find(L"\"a\" : 1"), std::wstring::npos);
    // The copy of a JSON property prints as an ordinary quoted string, so copying does not keep
    // the indented form.
    std::unique_ptr<Property> plain(json.copy());
    EXPECT_EQ(plain->printableText(), L"\"{\"a\":1}\"");
    EXPECT_EQ(StringProperty(1, L"Кассир").asArrayWithEncoding(Encodings::CP866),
              buf({0x8A, 0xA0, 0xE1, 0xE1, 0xA8, 0xE0}));
}

TEST(Properties, SharingCopyingAndLookups)
{
    Properties set;
    // The set takes over the objects it is given; nothing here deletes them.
    set.push_back(new IntegerProperty(65700, 1));
    set.push_back(new IntegerProperty(65600, 2));
    set.push_back(new IntegerProperty(65600, 3));
    EXPECT_EQ(set.get(65600)->asInteger(), 2u);
    EXPECT_EQ(set.getLast(65600)->asInteger(), 3u);
    EXPECT_EQ(set.getIdx(65600), 1);
    EXPECT_EQ(set.getIdx(1), -1);
    EXPECT_EQ(set.get(1), nullptr);
    // Removing from the second set must neither take the entries out of the first nor destroy
    // objects it still uses.
    Properties shared(set);
    shared.removeAll(65600);
    EXPECT_EQ(shared.size(), 1u);
    EXPECT_EQ(set.get(65600)->asInteger(), 2u);
    Properties copies;
    // Assigned sets must outlive their source, hence the reset of the source before the reads.
    copies = set;
    set.reset();
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies.get(65700)->asInteger(), 1u);
    copies.sort();
    EXPECT_EQ(copies.list().front()->id(), 65600);
    // Self-assignment must not empty the set before copying from it.
    copies = copies;
    EXPECT_EQ(copies.size(), 3u);
    copies.reset();
    copies.reset();
}

TEST(TLV, EncodingNormalisesAndDecodingTakesWholeRecords)
{
    // A record is tag and length, two little-endian bytes each, then the value: 1018 is 0x03FA, so
    // FA 03. Values are normalised per tag: 1018 is padded with spaces to 12 bytes, 1037 with
    // zeros to 16 and then spaces to 20, and 1205 is widened to four bytes. The header strings are
    // given an explicit length because they contain zero bytes.
    const struct {
        std::uint16_t tag;
        CmdBuf value;
        CmdBuf encoded;
    } cases[] = {
        {1018, CmdBuf::fromString(std::string("0123456789")),
         CmdBuf::fromString(std::string("\xFA\x03\x0C\x00", 4) + "0123456789  ")},
        {1037, CmdBuf::fromString(std::string("123")),
         CmdBuf::fromString(std::string("\x0D\x04\x14\x00", 4) + "0000000000000123    ")},
        {1029, buf({0x69, 0x00}), buf({0x05, 0x04, 0x01, 0x00, 0x02})},
        {1029, buf({0x6A, 0x00}), buf({0x05, 0x04, 0x02, 0x00, 0x6A, 0x00})},
        {1205, buf({0x01}), buf({0xB5, 0x04, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00})},
        {1290, buf({0x01}), buf({0x0A, 0x05, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00})},
        {1203, CmdBuf::fromString(std::string(13, 'x')), CmdBuf::fromString(std::string("\xB3\x04\x0D\x00", 4) + std::string(13, 'x'))},
        {1008, CmdBuf(), buf({0xF0, 0x03, 0x00, 0x00})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLV(c.tag, c.value).encode(), c.encoded) << c.tag;
    EXPECT_TRUE(TLV::decode(CmdBuf()).empty());
    CmdBuf stray = TLV(1008, CmdBuf::fromString(std::string("a"))).encode();
    // Three bytes cannot hold a four-byte header, so they are dropped and the record before them
    // is kept.
    stray.append(buf({1, 2, 3}));
    EXPECT_EQ(TLV::decode(stray).size(), 1u);
    CmdBuf announced = TLV(1008, CmdBuf::fromString(std::string("a"))).encode();
    // This header announces 16 bytes and one follows; the incomplete record is dropped without an
    // error.
    announced.append(buf({0xF0, 0x03, 0x10, 0x00, 1}));
    EXPECT_EQ(TLV::decode(announced).size(), 1u);
    const std::vector<TLV> list = {TLV(1018, CmdBuf::fromString(std::string("1"))), TLV(1008, CmdBuf())};
    const std::vector<TLV> back = TLV::decode(TLV::fromTLVs(list));
    // Must stop the test on failure, since the elements are indexed next.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].value().size(), 12u);
    EXPECT_TRUE(back[1].value().empty());
    // The length field has 16 bits, so 70000 bytes cannot be announced.
    EXPECT_THROW(TLV(1008, CmdBuf(70000)).encode(), std::length_error);
}

TEST(Checksums, CatalogueCheckValues)
{
    const std::string digits = "123456789";
    const auto *data = reinterpret_cast<const unsigned char *>(digits.data());
    // The third argument is the starting value and changes the result for the same data; with no
    // data it comes back unchanged, as checked below.
    EXPECT_EQ(crc16_ccitt(data, 9, 0), 0x31C3);
    EXPECT_EQ(crc16_ccitt(data, 9, 0xFFFF), 0x29B1);
    EXPECT_EQ(crc32(data, 9, 0xFFFFFFFF), 0x0376E6E7u);
    EXPECT_EQ(crc16_ccitt(data, 0, 0x1234), 0x1234);
    EXPECT_EQ(crc32(data, 0, 7), 7u);
    EXPECT_EQ(md5string(data, 0), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5string(reinterpret_cast<const unsigned char *>("abc"), 3), "900150983CD24FB0D6963F7D28E17F72");
    unsigned char four[4];
    // Least significant byte first, whatever the host's byte order; to_int32 must reverse it
    // exactly.
    to_bytes(0x01020304, four);
    EXPECT_EQ(std::vector<unsigned char>(four, four + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
    EXPECT_EQ(to_int32(four), 0x01020304);
}
