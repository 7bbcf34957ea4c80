// The register's electronic journal turned into its last fiscal document.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/error_code_of.h"
#include "services/fake_orbek50_device.h"
#include "services/orbek50_electronic_journal.h"
#include "services/orbek50_journal_values.h"
#include "services/orbek50_nonfiscal_emulator.h"

using namespace ServicesTest;
using Rvk10::FiscalPrinter::Orbek::ElectronicJournal;
using Rvk10::FiscalPrinter::Orbek::Orbek50NonFiscalEmulator;
using Rvk10::FiscalPrinter::Orbek::TDateTime;
using Rvk10::Utils::TLV;
namespace Orbek = Rvk10::FiscalPrinter::Orbek;

namespace {

// One journal record: kind, length, fields at their offsets; byte 4 (unused by every kind)
// makes the checksum come out right.
class RecordBytes {
public:
    RecordBytes(std::uint16_t kind, std::size_t length) : m_bytes(static_cast<int>(length))
    {
        u16(0, kind);
        u16(2, static_cast<std::uint16_t>(length));
    }
    RecordBytes &u8(std::size_t offset, unsigned char value)
    {
        m_bytes[static_cast<int>(offset)] = value;
        return *this;
    }
    RecordBytes &u16(std::size_t offset, std::uint16_t value) { return little(offset, value, 2); }
    RecordBytes &u32(std::size_t offset, std::uint32_t value) { return little(offset, value, 4); }
    RecordBytes &u64(std::size_t offset, std::uint64_t value) { return little(offset, value, 8); }
    RecordBytes &text(std::size_t offset, const std::string &value)
    {
        u16(offset, static_cast<std::uint16_t>(value.size()));
        for (std::size_t i = 0; i < value.size(); ++i)
            u8(offset + 2 + i, static_cast<unsigned char>(value[i]));
        return *this;
    }
    RecordBytes &time(std::size_t offset, const TDateTime &value)
    {
        const unsigned char fields[] = {value.hour, value.minute, value.unused, value.year, value.month, value.day};
        for (std::size_t i = 0; i < 6; ++i)
            u8(offset + i, fields[i]);
        return *this;
    }
    CmdBuf bytes() const
    {
        CmdBuf record = m_bytes;
        record[4] = 0;
        unsigned sum = 53;
        for (unsigned char byte : record)
            sum += byte;
        record[4] = static_cast<unsigned char>(256 - (sum & 0xFF));
        return record;
    }

private:
    RecordBytes &little(std::size_t offset, std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            u8(offset + static_cast<std::size_t>(i), static_cast<unsigned char>(value >> (8 * i)));
        return *this;
    }
    CmdBuf m_bytes;
};

CmdBuf journalOf(std::uint16_t documentType, const std::vector<RecordBytes> &records,
                 std::uint16_t count = 0xFFFE)
{
    RecordBytes header(1, 24);
    header.u16(15, count == 0xFFFE ? static_cast<std::uint16_t>(records.size()) : count).u16(19, documentType);
    CmdBuf journal = header.bytes();
    for (const RecordBytes &record : records)
        journal.append(record.bytes());
    return journal;
}

std::vector<int> tagsOf(const std::vector<TLV> &list)
{
    std::vector<int> tags;
    for (const TLV &value : list)
        tags.push_back(value.tag());
    return tags;
}

const TLV *find(const std::vector<TLV> &list, int tag, int nth = 0)
{
    for (const TLV &value : list)
        if (value.tag() == tag && nth-- == 0)
            return &value;
    return nullptr;
}

RecordBytes cashier()
{
    RecordBytes record(9, 110);
    record.u16(103, 7).u8(13, 1).text(83, "123456789012").text(17, "Kassir");
    return record;
}

RecordBytes marking(unsigned char codeType, unsigned char result, const std::string &code = "46062030846232ABCDEFGXYZ")
{
    RecordBytes record(55, 64);
    record.u8(11, codeType).u8(12, 2).u8(13, result).text(19, code);
    return record;
}

// Attribute 1222, product code part 1302, 1259 and 1018.
RecordBytes additional()
{
    CmdBuf tlvs = TLV::fromTLVs({TLV(1222, hex({2})), TLV(1302, bytes("123")), TLV(1259, bytes("zz")),
                                 TLV(1018, bytes("999999999999"))});
    RecordBytes record(7, 11 + tlvs.size());
    for (std::size_t i = 0; i < tlvs.size(); ++i)
        record.u8(11 + i, tlvs[static_cast<int>(i)]);
    return record;
}

// 100.00 times 2, tax code 0, its tax 33.33.
RecordBytes item(std::uint16_t kind, const std::string &name)
{
    RecordBytes record(kind, 140);
    record.text(124, name).u64(11, 1000000).u64(27, 2000000).u64(43, 2000000).u16(59, 0).u64(61, 333300);
    record.u8(77, 4).u8(79, 1);
    return record;
}

RecordBytes totals()
{
    RecordBytes record(12, 250);
    record.u16(11, 5).time(13, {10, 15, 0, 24, 8, 1}).u64(19, 2000000).u64(101, 333300).u32(239, 42);
    record.u32(243, 0x11223344);
    return record;
}

// A register in non-fiscal mode whose storage queries the emulator answers.
struct Register {
    FakeOrbek50Device device;
    Orbek50NonFiscalEmulator emulator{&device};
    Register()
    {
        device.flags = 0x40;
        device.settings[372] = true;
        device.fnData = [this](const Rvk10::Utils::Properties &in, Rvk10::Utils::Properties &out) {
            emulator.fnQueryData(in, out, Rvk10::Utils::Properties());
        };
    }
};

}

TEST(ElectronicJournal, SaleReceiptBecomesItsDocument)
{
    RecordBytes second = item(40, "");
    second.u16(81, 0x01).u16(86, 0x0102).u8(85, 1).u8(83, 0x02).text(98, "1/3");
    RecordBytes total(15, 20);
    total.u64(11, 4000000);
    const CmdBuf journal = journalOf(1, {cashier(), marking(1, 15), additional(), item(13, "Tea"), second, totals(), total,
                                         marking(0, 7)});
    Register r;
    ElectronicJournal converter(&r.device);
    const CmdBuf document = converter.toTLV(journal);

    const std::vector<TLV> outer = TLV::decode(document);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].tag(), 3);
    const std::vector<TLV> body = TLV::decode(outer[0].value());
    EXPECT_EQ(tagsOf(body), (std::vector<int>{1048, 1018, 1042, 1012, 1038, 1054, 1055, 1021, 1037, 1009, 1187, 1059,
                                              1059, 1020, 1031, 1081, 1215, 1216, 1217, 1102, 1040, 1041, 1077, 1209}));
    EXPECT_EQ(find(body, 1018)->value(), bytes("999999999999")) << "the journal's own attribute wins";
    EXPECT_EQ(find(body, 1012)->value(), hex({0x24, 0x60, 0xAB, 0x66}));
    EXPECT_EQ(find(body, 1038)->value(), hex({7, 0, 0, 0}));
    EXPECT_EQ(find(body, 1042)->value(), hex({5, 0, 0, 0}));
    EXPECT_EQ(find(body, 1040)->value(), hex({42, 0, 0, 0}));
    EXPECT_EQ(find(body, 1054)->value(), hex({1}));
    EXPECT_EQ(find(body, 1077)->value(), hex({0x31, 0x04, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(find(body, 1031)->value(), hex({0xC8}));
    EXPECT_EQ(find(body, 1020)->value(), hex({0x90, 0x01}));
    EXPECT_EQ(find(body, 1081)->value(), hex({0x00}));
    EXPECT_EQ(find(body, 1102)->value(), hex({0x02, 0x05, 0x0D}));
    EXPECT_EQ(find(body, 1209)->value(), hex({3}));
    EXPECT_EQ(find(body, 1037)->value(), bytes("0000000001007644    "));

    // The marking and additional records before the first item go into it, ahead of its own
    // attributes; the marking record after the last item is dropped.
    const std::vector<TLV> first = TLV::decode(find(body, 1059, 0)->value());
    EXPECT_EQ(tagsOf(first),
              (std::vector<int>{2106, 2102, 1222, 1030, 1079, 1023, 1043, 1199, 1214, 1212, 1163, 1200}));
    EXPECT_EQ(find(first, 1030)->value(), bytes("Tea"));
    EXPECT_EQ(find(first, 1079)->value(), hex({100}));
    EXPECT_EQ(find(first, 1023)->value(), hex({0x06, 0x80, 0x84, 0x1E}));
    EXPECT_EQ(find(first, 1199)->value(), hex({1}));
    EXPECT_EQ(find(first, 1200)->value(), hex({0x02, 0x05, 0x0D}));
    const std::vector<TLV> parts = TLV::decode(find(first, 1163)->value());
    ASSERT_EQ(tagsOf(parts), (std::vector<int>{1306, 1302}));
    EXPECT_EQ(parts[0].value(), bytes("014606203084623221ABCDEFG"));
    EXPECT_EQ(parts[0].value().size(), 25u);

    const std::vector<TLV> next = TLV::decode(find(body, 1059, 1)->value());
    EXPECT_EQ(tagsOf(next), (std::vector<int>{1079, 1023, 1043, 1199, 1214, 1212, 1200, 2115, 2106, 1291}));
    EXPECT_EQ(find(next, 2115)->value(), hex({0x02, 0x01}));
    EXPECT_EQ(find(next, 1291)->value(), TLV::fromTLVs({TLV(1293, hex({1})), TLV(1294, hex({3}))}));

    // One item record, one read of setting 372.
    int settingReads = 0;
    for (const Request &request : r.device.requests)
        settingReads += request.channel == 'T' && request.command == 372;
    EXPECT_EQ(settingReads, 2);
}

TEST(ElectronicJournal, DocumentKindsAndTheirOrder)
{
    struct Case {
        const char *name;
        std::uint16_t type;
        std::vector<RecordBytes> records;
        int documentTag;
        std::vector<int> tags;
    };
    RecordBytes zeroCounters(34, 900);
    RecordBytes shiftClose(19, 60);
    shiftClose.u16(17, 3).u32(19, 1).u32(23, 2).time(27, {0, 0, 0, 24, 1, 1}).u32(37, 9).u16(47, 1).u32(41, 5);
    shiftClose.time(11, {23, 59, 0, 24, 1, 1});
    RecordBytes registration(20, 40);
    registration.u32(17, 1).u16(25, 3).u32(21, 7).time(11, {9, 0, 0, 24, 8, 1});
    const std::vector<int> common = {1209, 1048, 1018, 1037, 1009, 1187, 1002};
    const std::vector<Case> cases = {
        {"empty sale receipt: 1054 and the registration data", 1, {}, 3,
         {1048, 1018, 1054, 1037, 1009, 1187, 1041, 1209}},
        {"correction receipt carries every tax sum", 12, {totals()}, 31,
         {1048, 1018, 1042, 1012, 1054, 1037, 1009, 1187, 1031, 1081, 1215, 1216, 1217, 1102, 1103, 1104, 1105, 1106,
          1107, 1040, 1041, 1077, 1209}},
        {"shift close with zero counters", 6, {shiftClose, zeroCounters}, 5,
         {1209, 1018, 1012, 1037, 1118, 1111, 1097, 1098, 1194, 1213, 1040, 1041, 1077}},
        {"registration report", 7, {registration}, 1,
         {1209, 1048, 1018, 1012, 1037, 1002, 1013, 1009, 1187, 1188, 1189, 1190, 1213, 1040, 1041, 1077}},
        {"unknown document type", 9, {}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        ElectronicJournal converter(&r.device);
        const std::vector<TLV> outer = TLV::decode(converter.toTLV(journalOf(c.type, c.records)));
        ASSERT_EQ(outer.size(), 1u);
        EXPECT_EQ(outer[0].tag(), c.documentTag);
        EXPECT_EQ(tagsOf(TLV::decode(outer[0].value())), c.tags);
    }

    // Zero counters: each operation holds only its count, the corrections only theirs.
    Register r;
    ElectronicJournal converter(&r.device);
    const std::vector<TLV> counters = converter.journalToTLV(journalOf(6, {zeroCounters}));
    ASSERT_EQ(tagsOf(counters), std::vector<int>{1194});
    const std::vector<TLV> blocks = TLV::decode(counters[0].value());
    EXPECT_EQ(tagsOf(blocks), (std::vector<int>{1134, 1129, 1130, 1131, 1132, 1133}));
    EXPECT_EQ(blocks[1].value(), TLV(1135, hex({0, 0, 0, 0})).encode());
    EXPECT_EQ(blocks[5].value(), TLV(1144, hex({0, 0, 0, 0})).encode());
}

TEST(ElectronicJournal, MarkCheckSummary)
{
    struct Case {
        const char *name;
        std::vector<RecordBytes> marks;
        int summary;  // -1: no attribute 2107
    };
    const std::vector<Case> cases = {
        {"only codes of type 0", {marking(0, 7), marking(0, 15)}, -1},
        {"every check confirmed", {marking(1, 15), marking(1, 19)}, 0},
        {"one check not confirmed, of any code type", {marking(1, 15), marking(0, 7)}, 1},
        {"GS1 code", {marking(2, 19, "010460620308462321ABCDEFG\x1d" "91EE06")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        ElectronicJournal converter(&r.device);
        const std::vector<TLV> list = converter.journalToTLV(journalOf(1, c.marks));
        const TLV *summary = find(list, 2107);
        if (c.summary < 0) {
            EXPECT_EQ(summary, nullptr);
            continue;
        }
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->value(), hex({static_cast<unsigned char>(c.summary)}));
    }

    // A GS1 code keeps the identifiers 01 and 21 with their values.
    Register r;
    ElectronicJournal converter(&r.device);
    RecordBytes tea = item(13, "Tea");
    const std::vector<TLV> list =
        converter.journalToTLV(journalOf(1, {marking(2, 19, "010460620308462321ABCDEFG\x1d" "91EE06"), tea}));
    const std::vector<TLV> parts = TLV::decode(find(TLV::decode(find(list, 1059)->value()), 1163)->value());
    ASSERT_EQ(tagsOf(parts), std::vector<int>{1305});
    EXPECT_EQ(parts[0].value(), bytes("010460620308462321ABCDEFG"));
}

TEST(ElectronicJournal, DamagedJournalIsRefusedWhole)
{
    CmdBuf badHeader = journalOf(1, {cashier()});
    badHeader[5] ^= 0x01;
    CmdBuf badRecord = journalOf(1, {cashier()});
    badRecord[30] ^= 0x01;
    CmdBuf cut = journalOf(1, {cashier()});
    cut.resize(cut.size() - 1);
    RecordBytes shortTotals(12, 40);
    RecordBytes huge(9, 8193);
    // Records of additional attributes whose values, gathered into one item (its 1059, or its
    // product code 1163), run past the 65535 bytes an attribute holds.
    const auto overflowingItem = [](std::uint16_t tag) {
        std::vector<RecordBytes> records;
        for (int i = 0; i < 9; ++i) {
            const CmdBuf tlv = TLV(tag, CmdBuf::fromString(std::string(8000, 'x'))).encode();
            RecordBytes record(7, 11 + tlv.size());
            for (std::size_t j = 0; j < tlv.size(); ++j)
                record.u8(11 + j, tlv[static_cast<int>(j)]);
            records.push_back(record);
        }
        records.push_back(item(13, "Tea"));
        return journalOf(1, records);
    };
    struct Case {
        const char *name;
        CmdBuf journal;
        const wchar_t *text;
    };
    const std::vector<Case> cases = {
        {"empty image", CmdBuf(), L"Электронный журнал испорчен"},
        {"header checksum", badHeader, L"Электронный журнал испорчен"},
        {"record checksum", badRecord, L"Электронный журнал испорчен"},
        {"record running past the image", cut, L"Электронный журнал испорчен"},
        {"more records announced than present", journalOf(1, {cashier()}, 2), L"Электронный журнал испорчен"},
        {"record longer than 8192 bytes", journalOf(1, {huge}), L"Электронный журнал испорчен"},
        {"field outside its record", journalOf(1, {shortTotals}), L"Электронный журнал испорчен"},
        {"item longer than an attribute holds", overflowingItem(1222), L"Электронный журнал испорчен"},
        {"product code longer than an attribute holds", overflowingItem(1302), L"Электронный журнал испорчен"},
        {"last document not closed", journalOf(1, {}, 0xFFFF),
         L"Электронный журнал испорчен - последний документ не закрыт"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        ElectronicJournal converter(&r.device);
        std::wstring text;
        EXPECT_EQ(codeOf([&] { converter.toTLV(c.journal); }, &text), LIBRVK_ERROR_INVALID_STATE);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ElectronicJournal, ValueEncodings)
{
    const std::vector<std::pair<std::uint64_t, CmdBuf>> money = {
        {0, hex({0x00})},          {1000000, hex({0x64})},        {12345, hex({0x04, 0x39, 0x30})},
        {5000, hex({0x01, 0x05})}, {2560000, hex({0x00, 0x01})}, {1, hex({0x04, 0x01})}};
    for (const auto &[value, expected] : money)
        EXPECT_EQ(Orbek::toBuffByDouble(value), expected) << value;
    EXPECT_EQ(Orbek::toBuffByFVLN(0), hex({0x06, 0x00}));
    EXPECT_EQ(Orbek::toBuffByFVLN(1500000), hex({0x06, 0x60, 0xE3, 0x16}));
    EXPECT_EQ(Orbek::toBuffByTime({12, 30, 45, 24, 8, 1}), hex({0xC8, 0x7F, 0xAB, 0x66})) << "seconds count as 0";
    EXPECT_EQ(Orbek::toBuffByInt<unsigned char>(0xAB), hex({0xAB}));

    const std::vector<std::tuple<std::uint16_t, int, unsigned char, unsigned char>> kinds = {
        {1, 3, 0x31, 1},  {4, 3, 0x31, 4},   {5, 2, 0x23, 0},  {6, 5, 0x24, 0},  {7, 1, 0x21, 0},  {8, 6, 0x25, 0},
        {11, 21, 0x28, 0}, {12, 31, 0x33, 1}, {15, 31, 0x33, 4}, {16, 11, 0x22, 0}, {9, 0, 0x00, 0}, {17, 0, 0x00, 0}};
    for (const auto &[type, tag, sign, receipt] : kinds) {
        EXPECT_EQ(ElectronicJournal::createTagDocument(type), tag) << type;
        EXPECT_EQ(ElectronicJournal::createTag1077(type, 0xA1B2C3D4).value(),
                  hex({sign, 0x04, 0xA1, 0xB2, 0xC3, 0xD4}))
            << type;
        EXPECT_EQ(ElectronicJournal::createTag1054(type), receipt) << type;
    }
}
