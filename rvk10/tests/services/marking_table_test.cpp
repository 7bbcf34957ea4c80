// The marking table of a receipt and the unwrapping of scanned codes.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "services/marking_code.h"
#include "services/orbek50_marking_table.h"

using namespace Rvk10::FiscalPrinter::Orbek;
using Rvk10::Utils::CmdBuf;

namespace {

// Exercises the table that holds the accepted marking codes of a receipt, and the splitting of a
// scanned code into code, group count and industry fields. A code enters in two steps: append
// makes it the one under validation, accept files it with its result under its CRC-32. The
// unwrapping tests feed texts with separators to unwrapMarkingCode and compare what is left in the
// code with what moved to the other fields. The small helpers here convert between text and the
// buffers that the table works on.
CmdBuf bytes(const std::string &text)
{
    return CmdBuf::fromString(text);
}

std::string text(const CmdBuf &buffer)
{
    return buffer.asCString();
}

MarkingCode codeOf(const std::string &text)
{
    MarkingCode code;
    code.code = bytes(text);
    return code;
}

// The text followed by its own CRC-32/MPEG-2, most significant byte first: the checksum of
// that is 0 whatever the text, so two such codes collide.
CmdBuf withZeroChecksum(const std::string &text)
{
    CmdBuf code = bytes(text);
    // Taken before the loop appends to the buffer, so it covers the text alone.
    const std::uint32_t crc = MarkingTable::crc32(code);
    for (int shift = 24; shift >= 0; shift -= 8)
        code.push_back(static_cast<unsigned char>(crc >> shift));
    return code;
}

}

TEST(MarkingTable, ChecksumIsCrc32Mpeg2)
{
    // The standard check value of CRC-32/MPEG-2. Without input the initial FFFFFFFF comes back, as
    // this variant has no final inversion.
    EXPECT_EQ(MarkingTable::crc32(bytes("123456789")), 0x0376E6E7u);
    EXPECT_EQ(MarkingTable::crc32(CmdBuf()), 0xFFFFFFFFu);
}

TEST(MarkingTable, AcceptStoresTheCurrentCodeAndEndsItsValidation)
{
    MarkingTable table;
    EXPECT_FALSE(table.isBeginMarkingCode());
    MarkingCode code = codeOf("0104600439931256215'9Ljd2Qo");
    code.plannedStatus = 2;
    table.append(code);
    EXPECT_TRUE(table.isBeginMarkingCode());
    EXPECT_EQ(table.count(), 0u) << "append only starts a validation";
    table.accept(15);
    EXPECT_FALSE(table.isBeginMarkingCode());
    ASSERT_TRUE(table.contain(code.code));
    EXPECT_EQ(table.at(code.code).validationResult, 15);
    EXPECT_EQ(table.at(code.code).plannedStatus, 2);
    // A lookup of an unknown code throws and adds no empty entry.
    EXPECT_THROW(table.at(bytes("other")), std::out_of_range);

    // Accepting the same code again overwrites its entry.
    table.append(code);
    table.accept(3);
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.at(code.code).validationResult, 3);
}

TEST(MarkingTable, CodesWithOneChecksumShareAnEntry)
{
    // The texts differ in their last letter, and both checksums come to 0.
    const CmdBuf first = withZeroChecksum("0104600439931256215'9Ljd2Qo");
    const CmdBuf second = withZeroChecksum("0104600439931256215'9Ljd2Qp");
    ASSERT_EQ(MarkingTable::crc32(first), MarkingTable::crc32(second));
    MarkingTable table;
    MarkingCode one;
    one.code = first;
    table.append(one);
    table.accept(1);
    MarkingCode other;
    other.code = second;
    table.append(other);
    table.accept(2);
    EXPECT_EQ(table.count(), 1u);
    // The entry is found by checksum alone, so asking for the first code returns the second, which
    // was accepted later.
    EXPECT_EQ(table.at(first).code, second);
}

TEST(MarkingTable, ClearAndChangeOfRegister)
{
    MarkingTable table;
    table.append(codeOf("pending"));
    // Empties the accepted codes but leaves the pending one, which is why the accept below still
    // has a code to file.
    table.clear();
    EXPECT_TRUE(table.isBeginMarkingCode()) << "an empty table keeps the code under validation";

    table.accept(1);
    table.append(codeOf("pending-2"));
    // The first serial number counts as a change of register: the accepted code goes and, unlike
    // with clear, the pending one too.
    table.updateSerialNumber(L"00106700000001");
    EXPECT_EQ(table.count(), 0u);
    EXPECT_FALSE(table.isBeginMarkingCode());

    table.append(codeOf("kept"));
    table.accept(1);
    table.updateSerialNumber(L"00106700000001");
    EXPECT_EQ(table.count(), 1u) << "the same register keeps its table";
    table.logTable();
    table.updateSerialNumber(L"00106700000002");
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.serialNumber(), L"00106700000002");
}

namespace {

struct UnwrapCase {
    const char *name;
    std::string scanned;
    std::string code;
    bool grouped;
    int groupCount;
    IndustryInfo industry;
};

// The ASCII group separator, which ends one field of a scanned code and starts the next.
const std::string GS = "\x1d";

}

TEST(MarkingCodeUnwrap, GroupAndIndustryFields)
{
    const std::string gtin = "0104600439931256";
    // Field 37 marks a group package and gives its count: "3712" means 12 and leaves the code.
    // Fields 95 to 97 fill authority, date and number; 98 and 99 join into one value with each &
    // of the text doubled, so "abc&d" and "123" give "UUID=abc&&d&Time=123". A field 21 with no 95
    // before it stays part of the code.
    const UnwrapCase cases[] = {
        {"count of a group package", gtin + GS + "3712", gtin, true, 12, {}},
        {"code beginning with 02", "0204600439931256" + GS + "3712", "04600439931256", true, 12, {}},
        {"industry requisite", gtin + "21abc" + GS + "95030" + GS + "9601.02.2024" + GS + "97N-1" + GS + "98abc&d" + GS + "99123",
         gtin + "21abc", false, 0, {L"030", L"01.02.2024", L"N-1", L"UUID=abc&&d&Time=123"}},
        {"a field before the first 95 is ignored", gtin + GS + "21xyz" + GS + "95030", gtin + GS + "21xyz", false, 0,
         {L"030", L"", L"", L""}},
        {"field 02 replaces the code", "prefix" + GS + "02abcdefghijklmnopqrstuvwxyz" + GS + "3705",
         "abcdefghijklmnopqrstuvwxyz", true, 5, {}},
        {"nothing to unwrap", gtin + GS + "21abc", gtin + GS + "21abc", false, 0, {}},
        {"too short", "37", "37", false, 0, {}},
        {"marker without digits after GS", gtin + GS + "37", gtin, true, 0, {}},
    };
    for (const UnwrapCase &c : cases) {
        SCOPED_TRACE(c.name);
        MarkingCode code = codeOf(c.scanned);
        unwrapMarkingCode(code);
        EXPECT_EQ(text(code.code), c.code);
        EXPECT_EQ(code.grouped, c.grouped);
        // For a code that is not grouped, the table's 0 is a filler and is not compared.
        if (c.grouped) {
            EXPECT_EQ(code.groupCount, c.groupCount);
        }
        EXPECT_EQ(code.industryInfo.authorityId, c.industry.authorityId);
        EXPECT_EQ(code.industryInfo.documentDate, c.industry.documentDate);
        EXPECT_EQ(code.industryInfo.documentNumber, c.industry.documentNumber);
        EXPECT_EQ(code.industryInfo.requisiteValue, c.industry.requisiteValue);
    }
}

TEST(MarkingCodeUnwrap, BadFieldsStopTheUnwrappingAndKeepTheCode)
{
    const std::string gtin = "0104600439931256";
    // Each case breaks one field: an authority of four bytes instead of three, a date one
    // character short, a number of 33 bytes, a field 21 after 95. What was read before the bad
    // field stays, so authority 030 survives in the second and fourth cases.
    const struct {
        const char *name;
        std::string scanned;
        IndustryInfo industry;
    } cases[] = {
        {"95 of four bytes", gtin + GS + "951234", {}},
        {"96 with a one-digit day", gtin + GS + "95030" + GS + "961.02.2024", {L"030", L"", L"", L""}},
        {"97 of 33 bytes", gtin + GS + "97" + std::string(33, 'n'), {}},
        {"21 after 95", gtin + GS + "95030" + GS + "21abc", {L"030", L"", L"", L""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MarkingCode code = codeOf(c.scanned);
        code.grouped = true; // kept as it was
        unwrapMarkingCode(code);
        // The scanned text stays whole, separators included, even where field 95 had already been
        // read.
        EXPECT_EQ(text(code.code), c.scanned);
        EXPECT_TRUE(code.grouped);
        EXPECT_EQ(code.industryInfo.authorityId, c.industry.authorityId);
        EXPECT_EQ(code.industryInfo.documentDate, c.industry.documentDate);
    }
}
