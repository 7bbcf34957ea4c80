// Record sets of the protocol 2.x device (the last document's lines, a stored document's and
// a registration's attributes, the firmware image), marking codes parsed by the register, and
// the last document written to the documents journal; against a scripted register.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fiscal_printer/settings.h"
#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "services/journal.h"
#include "utils/array_property.h"
#include "utils/exception.h"
#include "utils/string_property.h"

using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

// The register's code for "no more data" (driver error 30) and for "the storage has no more"
// (driver error 123).
constexpr const char *NO_MORE_LINES = "55 18";
// In answers to the record commands the second byte is the error code, with 00 for success, and
// the data starts at the third byte.
constexpr const char *STORAGE_HAS_NO_MORE = "55 DA";

// Two lines of a last document: "HEAD" plain in font 1, "SUM" double height with line
// spacing 2 and brightness 3.
void lastDocument(DeviceBench &bench, bool secondLineText = true)
{
    // Eleven attribute bytes stand between the error code and the text. The third of them is the
    // font (01 here); in the next answer the fourth, fifth and sixth are double height, line
    // spacing and brightness (01 02 03). The text is whatever follows, here 48 45 41 44 for
    // "HEAD".
    bench.on("C3 03 00 00", {"55 00 00 00 01 00 00 00 00 00 00 00 00 48 45 41 44"});
    // C3 03 fetches the first line and C3 02 the following ones. Without its text the second
    // answer stops right after the eleven attribute bytes, the shortest line these tests feed the
    // parser.
    bench.on("C3 02 00 00", {secondLineText ? "55 00 00 00 00 01 02 03 00 00 00 00 00 53 55 4D" : "55 00 00 00 00 01 02 03 00 00 00 00 00",
                             NO_MORE_LINES});
}

// The value of a fiscal attribute record when it is attribute `tag`.
std::wstring tagText(const Rvk10::Utils::Properties &output, std::uint32_t tag)
{
    // A missing or different tag number comes back as readable text such as "<not 1037>", so the
    // caller's comparison fails with a message instead of dereferencing null.
    const Rvk10::Utils::Property *number = output.getLast(LIBRVK_PARAM_TAG_NUMBER);
    if (!number || number->asInteger() != tag)
        return L"<not " + std::to_wstring(tag) + L">";
    return output.getLast(LIBRVK_PARAM_TAG_VALUE)->asString();
}

std::wstring recordsIdOf(const Rvk10::Utils::Properties &output)
{
    // An absent id becomes an empty string, which the length check in the first test then reports.
    const Rvk10::Utils::Property *id = output.getLast(LIBRVK_PARAM_RECORDS_ID);
    return id ? id->asString() : std::wstring();
}

// The commands but the mode reads and changes.
std::vector<Bytes> recordCommands(DeviceBench &bench)
{
    // Mode traffic is left out so that tests can compare exact lists of record commands without
    // depending on how the device reaches the mode it needs.
    return bench.commandsBut(P2x::isModeCommand);
}

}

TEST(Orbek25Records, TheLastDocumentsLinesCarryTheirPrintAttributes)
{
    DeviceBench bench;
    // The second line is scripted without text to show that a line of bare attributes is still a
    // record and does not end the set.
    lastDocument(bench, false);
    Params params;
    params.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_LAST_DOCUMENT_LINES);
    Outputs output;
    bench.device->beginReadRecords(params.list, output, {});
    const std::wstring id = recordsIdOf(output);
    ASSERT_EQ(36u, id.size()) << "a UUID";
    // Reading on needs just the id; the kind of the set was fixed when it was opened.
    Params next;
    next.text(LIBRVK_PARAM_RECORDS_ID, id);
    bench.device->readNextRecord(next.list, output, {});
    EXPECT_EQ(L"HEAD", output.getLast(LIBRVK_PARAM_TEXT)->asString());
    EXPECT_EQ(1u, output.getLast(LIBRVK_PARAM_FONT)->asInteger());
    bench.device->readNextRecord(next.list, output, {});
    // The output is not reset between the reads, so getLast is what picks the values of the newest
    // line over those of "HEAD".
    EXPECT_EQ(L"", output.getLast(LIBRVK_PARAM_TEXT)->asString()) << "eleven data bytes: no text";
    EXPECT_TRUE(output.getLast(LIBRVK_PARAM_FONT_DOUBLE_HEIGHT)->asBool());
    EXPECT_FALSE(output.getLast(LIBRVK_PARAM_FONT_DOUBLE_WIDTH)->asBool());
    EXPECT_EQ(2u, output.getLast(LIBRVK_PARAM_LINESPACING)->asInteger());
    EXPECT_EQ(3u, output.getLast(LIBRVK_PARAM_BRIGHTNESS)->asInteger());
    // The register's refusal 18 surfaces as "no more data", but the set stays open after it: the
    // endReadRecords call below still has to succeed with the same id.
    EXPECT_EQ(LIBRVK_ERROR_NO_MORE_DATA, errorOf([&] { bench.device->readNextRecord(next.list, output, {}); }));
    bench.device->endReadRecords(next.list, output, {});
    EXPECT_EQ(LIBRVK_ERROR_INVALID_RECORDS_ID, errorOf([&] { bench.device->readNextRecord(next.list, output, {}); }));
    // Three reads cost three commands, the last being the one answered with 18. Neither closing
    // the set nor reading with the closed id sends anything more.
    const std::vector<Bytes> expected{hex("C3 03 00 00"), hex("C3 02 00 00"), hex("C3 02 00 00")};
    EXPECT_EQ(expected, recordCommands(bench));
    output.reset();
}

// Two sets of different kinds are open together and read in turns. This checks that they keep
// separate positions and that a call without an id goes to the set opened last, not to the one
// read last.
TEST(Orbek25Records, TwoSetsAreReadByTheirIdsAndCallsWithoutOneTakeTheLast)
{
    DeviceBench bench;
    lastDocument(bench);
    // Document 7: type 3, 12 bytes of two text attributes (1037 "AB", 1048 "C").
    bench.on("A4 45 07 00 00 00", {"55 00 03 00 0B 00"});
    // Each attribute is a two-byte tag and a two-byte length, low byte first, then the value: 0D
    // 04 is 0x040D = 1037, 02 00 is two bytes, 41 42 is "AB". The two attributes take 6 + 5 = 11
    // bytes, the 0B 00 of the A4 45 answer.
    bench.on("A4 46", {"55 00 0D 04 02 00 41 42", "55 00 18 04 01 00 43", STORAGE_HAS_NO_MORE});
    Outputs output;
    Params lines;
    lines.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_LAST_DOCUMENT_LINES);
    bench.device->beginReadRecords(lines.list, output, {});
    const std::wstring linesId = recordsIdOf(output);
    output.reset();
    Params document;
    // The document number goes out as four bytes, low byte first, so 7 must become A4 45 07 00 00
    // 00 to meet the scripted answer.
    document.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 7);
    bench.device->beginReadRecords(document.list, output, {});
    EXPECT_EQ(3u, output.getLast(LIBRVK_PARAM_FN_DOCUMENT_TYPE)->asInteger());
    // The count is the length in bytes of the document's attributes, not their number, which is
    // two here.
    EXPECT_EQ(11u, output.getLast(LIBRVK_PARAM_COUNT)->asInteger());
    const std::wstring documentId = recordsIdOf(output);
    ASSERT_NE(linesId, documentId);
    // Opening the second set must leave the first one open.
    EXPECT_EQ(2u, bench.device->recordSetCount());

    Params byLines;
    byLines.text(LIBRVK_PARAM_RECORDS_ID, linesId);
    Params byDocument;
    byDocument.text(LIBRVK_PARAM_RECORDS_ID, documentId);
    // Left without an id on purpose, to address the set opened last.
    Params last;
    bench.device->readNextRecord(byLines.list, output, {});
    EXPECT_EQ(L"HEAD", output.getLast(LIBRVK_PARAM_TEXT)->asString());
    bench.device->readNextRecord(last.list, output, {});
    EXPECT_EQ(L"AB", tagText(output, 1037)) << "the set opened last";
    // The document's record read in between has not moved the position of the lines' set, so its
    // second line comes next.
    bench.device->readNextRecord(byLines.list, output, {});
    EXPECT_EQ(L"SUM", output.getLast(LIBRVK_PARAM_TEXT)->asString());
    // Reading by id continues after "AB", which was read without one: both ways of addressing
    // share a single position in the set.
    bench.device->readNextRecord(byDocument.list, output, {});
    EXPECT_EQ(L"C", tagText(output, 1048));
    EXPECT_EQ(LIBRVK_ERROR_NO_MORE_DATA, errorOf([&] { bench.device->readNextRecord(byDocument.list, output, {}); }));
    // Closing without an id ends the document's set, and the lines' set is then closed by its own
    // id. With none left, a further call without an id has no set to fall back on and fails as an
    // invalid id.
    bench.device->endReadRecords(last.list, output, {});
    bench.device->endReadRecords(byLines.list, output, {});
    EXPECT_EQ(0u, bench.device->recordSetCount());
    EXPECT_EQ(LIBRVK_ERROR_INVALID_RECORDS_ID, errorOf([&] { bench.device->endReadRecords(last.list, output, {}); }));
    output.reset();
}

TEST(Orbek25Records, ADocumentReadingTheStorageInterruptedIsStartedAgainFiveTimesAtMost)
{
    // These are the two sides of the limit. Four interruptions leave the fifth pass to succeed;
    // five use up the passes and the error reaches the caller.
    for (int interruptions : {4, 5}) {
        SCOPED_TRACE(interruptions);
        DeviceBench bench;
        bench.on("A4 45 07 00 00 00", {"55 00 03 00 06 00"});
        // Each "55 EE" breaks off one pass at its first block. The good block and the end of data
        // come after them, so they are reached only if a further pass is started.
        std::vector<const char *> blocks(static_cast<std::size_t>(interruptions), "55 EE");
        blocks.push_back("55 00 0D 04 02 00 41 42");
        blocks.push_back(STORAGE_HAS_NO_MORE);
        bench.on("A4 46", blocks);
        // The register's extended error: the storage interrupted the reading.
        bench.on("91 37 00 00", {"55 00 00 00 03 03"});
        Params document;
        document.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 7);
        Outputs output;
        // The interruption is reported by the opening call itself, since a document is read from
        // the storage in full while its set is being opened.
        const int error = errorOf([&] { bench.device->beginReadRecords(document.list, output, {}); });
        const std::vector<Bytes> commands = bench.commands();
        // Each pass starts with a new A4 45, so counting them counts the passes: min(4 + 1, 5) = 5
        // and min(5 + 1, 5) = 5. The cast matches the signed type std::count returns.
        EXPECT_EQ(static_cast<long>(std::min(interruptions + 1, 5)), std::count(commands.begin(), commands.end(), hex("A4 45 07 00 00 00")));
        if (interruptions >= 5) {
            EXPECT_EQ(LIBRVK_ERROR_FN_QUERY_INTERRUPTED, error);
            continue;
        }
        ASSERT_EQ(0, error);
        Params next;
        bench.device->readNextRecord(next.list, output, {});
        EXPECT_EQ(L"AB", tagText(output, 1037)) << "the last pass's attributes";
        output.reset();
    }
}

// One refused opening: the integer inputs given, by parameter id, and the error expected.
struct OpenCase {
    const char *name;
    std::vector<std::pair<int, std::uint32_t>> inputs;
    int error;
};

TEST(Orbek25Records, SetsWithoutTheirInputsOrOfOtherKindsAreRefusedBeforeAnythingIsSent)
{
    // A missing input and an unsupported kind must stay distinguishable to the caller: the first
    // gives "no required parameter", the second "not supported".
    const OpenCase cases[] = {
        {"no kind", {}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"a document without its number", {{LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS}}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"a registration without its number", {{LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_REGISTRATION_TLVS}}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"a complex attribute without its value", {{LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_PARSE_COMPLEX_ATTR}}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"kind 2", {{LIBRVK_PARAM_RECORDS_TYPE, 2}}, LIBRVK_ERROR_NOT_SUPPORTED},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each case starts with an empty command log, so the check for no commands
        // covers this case alone.
        DeviceBench bench;
        Params params;
        for (const auto &input : c.inputs)
            params.integer(input.first, input.second);
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->beginReadRecords(params.list, output, {}); }));
        // The full log is used here, not recordCommands, so that even a mode query would fail the
        // test.
        EXPECT_TRUE(bench.commands().empty());
        // A refused opening must not leave a half-made set behind, or later calls without an id
        // would pick it up.
        EXPECT_EQ(0u, bench.device->recordSetCount());
    }
}

TEST(Orbek25Records, TheFirmwareImageComesInChunksOf256BytesByDefault)
{
    DeviceBench bench;
    std::string block = "55 00";
    // The register's blocks of 200 bytes do not line up with the chunks of 256. Three blocks make
    // 600 bytes, handed out as 256 + 256 + 88, so a chunk has to join bytes of neighbouring blocks
    // and the last one is short.
    for (int i = 0; i < 200; ++i)
        block += " 5A";
    bench.on("84", {block.c_str(), block.c_str(), block.c_str(), NO_MORE_LINES});
    Params params;
    params.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FIRMWARE);
    Outputs output;
    bench.device->beginReadRecords(params.list, output, {});
    Params next;
    std::vector<std::size_t> sizes;
    // The loop stops at the first error, which comes once the bytes are used up.
    while (errorOf([&] { bench.device->readNextRecord(next.list, output, {}); }) == 0)
        sizes.push_back(output.getLast(LIBRVK_PARAM_FIRMWARE_CHUNK_DATA)->asArray().size());
    EXPECT_EQ((std::vector<std::size_t>{256, 256, 88}), sizes);
    const std::vector<Bytes> commands = recordCommands(bench);
    // One 9C 01 and four 84: three that bring blocks and a fourth answered with "no more data".
    ASSERT_EQ(5u, commands.size());
    EXPECT_EQ(hex("9C 01"), commands[0]);
    bench.device->endReadRecords(next.list, output, {});
    output.reset();
}

TEST(Orbek25Records, ARegistrationsAttributesAndAComplexAttributesParts)
{
    DeviceBench bench;
    // A4 44 is not scripted; the bench answers such commands with success, so only the attributes
    // themselves need answers here.
    bench.on("A4 47", {"55 00 0D 04 02 00 41 42", STORAGE_HAS_NO_MORE});
    Params params;
    params.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_REGISTRATION_TLVS).integer(LIBRVK_PARAM_REGISTRATION_NUMBER, 2);
    Outputs output;
    bench.device->beginReadRecords(params.list, output, {});
    Params next;
    bench.device->readNextRecord(next.list, output, {});
    EXPECT_EQ(L"AB", tagText(output, 1037));
    const std::vector<Bytes> commands = bench.commands();
    ASSERT_GE(commands.size(), 3u);
    // One record has been read, yet both A4 47 are already in the log: the attributes are fetched
    // up to the storage's refusal ahead of the caller. Only the first three commands are compared,
    // so others may follow.
    EXPECT_EQ((std::vector<Bytes>{hex("A4 44 02 FF FF"), hex("A4 47"), hex("A4 47")}), std::vector<Bytes>(commands.begin(), commands.begin() + 3));

    Params complex;
    complex.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_PARSE_COMPLEX_ATTR);
    // The parts come from the given bytes rather than from the register: 18 04 is tag 1048, 01 00
    // a length of one, 43 the letter "C".
    complex.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_TAG_VALUE, Rvk10::Utils::CmdBuf(hex("18 04 01 00 43"))));
    bench.device->beginReadRecords(complex.list, output, {});
    // The registration's set is still open, but the call without an id now goes to the complex
    // attribute's set, the newer one.
    bench.device->readNextRecord(next.list, output, {});
    EXPECT_EQ(L"C", tagText(output, 1048));
    output.reset();
}

TEST(Orbek25Records, TheRegisterTurnsAMarkingCodeIntoTag1162)
{
    struct Case {
        int type;  // -1: not given
        const char *sent;
        int error;
    };
    // The type goes into the high half of the byte before the code: 01 for none given, 11 for type
    // 1, 21 for type 2. Type 3 is refused before anything is sent.
    const Case cases[] = {{-1, "EF 08 01 30 31", 0}, {1, "EF 08 11 30 31", 0}, {2, "EF 08 21 30 31", 0}, {3, nullptr, LIBRVK_ERROR_INVALID_MARKING_CODE_TYPE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        DeviceBench bench;
        bench.on("EF 08 01 30 31", {"55 00 00 05 30 31"});
        Params params;
        params.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_MARKING_CODE, Rvk10::Utils::CmdBuf(hex("30 31"))));
        if (c.type >= 0)
            params.integer(LIBRVK_PARAM_MARKING_CODE_TYPE, static_cast<std::uint32_t>(c.type));
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->parseMarkingCode(params.list, output, {}); }));
        EXPECT_EQ(c.sent ? std::vector<Bytes>{hex(c.sent)} : std::vector<Bytes>{}, bench.commands());
        // Only the command without a type has a scripted answer with data, so the output is
        // checked in that case alone. The value of tag 1162 is everything after the error code,
        // its first two bytes included.
        if (c.type < 0) {
            ASSERT_EQ(1u, output.size());
            EXPECT_EQ(1162, output.list()[0]->id());
            EXPECT_EQ(hex("00 05 30 31"), output.list()[0]->asArray().buffer());
        }
        output.reset();
    }
}

namespace {

// A documents journal of the test's own.
class Orbek25JournalEntry : public P2x::JournalTest {
protected:
    // Document 7 of storage 9999078900001234, made 19.12.2026 10:30; shift 5 open or closed.
    static void storage(DeviceBench &bench, bool shiftOpen, const char *printState = "55 00 00")
    {
        bench.on("91 3B 00 00", {printState});
        // The date is five binary bytes, 1A 0C 13 0A 1E for 26, 12, 19, 10 and 30. The storage's
        // number follows as sixteen ASCII digits, then the document number in four bytes, low byte
        // first.
        bench.on("A4 30", {"55 00 00 00 00 00 00 1A 0C 13 0A 1E 39 39 39 39 30 37 38 39 30 30 30 30 31 32 33 34 07 00 00 00"});
        // The first data byte tells whether the shift is open, and the next two hold its number,
        // which the register reports for a closed shift too.
        bench.on("A4 10", {shiftOpen ? "55 00 01 05 00" : "55 00 00 05 00"});
    }
    // The lines the journal holds for document 7, each as "text/height".
    std::vector<std::string> journaled()
    {
        // The explicit this-> is required: the new variable already hides the method of the same
        // name inside its own initializer.
        const auto journal = this->journal();
        std::vector<std::string> lines;
        for (const auto &document : journal->getDocumentsLinesByNumbers(L"9999078900001234", 7, 7))
            for (const auto &line : document)
                lines.push_back(std::string(line.text.begin(), line.text.end()) + "/" + std::to_string(line.height));
        return lines;
    }
    std::vector<int> journaledShifts()
    {
        const auto journal = this->journal();
        std::vector<int> shifts;
        // Only the two numbers these tests can produce are looked up: 5 for the storage's shift
        // and 0 for an entry that names none.
        for (unsigned shift : {0u, 5u})
            if (!journal->getDocumentsLinesByShifts(L"9999078900001234", shift, shift).empty())
                shifts.push_back(static_cast<int>(shift));
        return shifts;
    }
};

}

TEST_F(Orbek25JournalEntry, ThePrintedLinesOfTheLastDocumentAreWritten)
{
    DeviceBench bench(settings);
    storage(bench, true);
    lastDocument(bench);
    bench.device->writeLastFiscalDocumentToJournal(false);
    EXPECT_EQ((std::vector<std::string>{"HEAD/2", "SUM/1"}), journaled());
    // An open shift is named in the entry even though the flag is false.
    EXPECT_EQ(std::vector<int>{5}, journaledShifts());
}

TEST_F(Orbek25JournalEntry, AClosedShiftIsNamedOnlyWhenAskedFor)
{
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // The fixture is rebuilt by hand so that each pass starts with its own journal; otherwise
        // the entry under shift 0 from the first pass would still be found in the second.
        TearDown();
        SetUp();
        DeviceBench bench(settings);
        storage(bench, false);
        lastDocument(bench);
        bench.device->writeLastFiscalDocumentToJournal(flag);
        // The braces make a list of one element; parentheses would make a vector of that length.
        EXPECT_EQ(std::vector<int>{flag ? 5 : 0}, journaledShifts());
    }
}

TEST_F(Orbek25JournalEntry, NothingIsWrittenForAnElectronicReceiptOrADocumentStillPrinting)
{
    {
        DeviceBench bench(settings);
        storage(bench, true);
        // A last document with text in its first line alone counts as an electronic receipt, which
        // has nothing printed to keep.
        lastDocument(bench, false);
        bench.device->writeLastFiscalDocumentToJournal(false);
        EXPECT_TRUE(journaled().empty()) << "only the first line has text";
    }
    {
        DeviceBench bench(settings);
        storage(bench, true, "55 00 10");
        lastDocument(bench);
        bench.device->writeLastFiscalDocumentToJournal(false);
        EXPECT_TRUE(journaled().empty());
        // The nonzero state in register 59 ends the work at once: neither the storage nor the
        // document's lines are asked for.
        EXPECT_EQ(std::vector<Bytes>{hex("91 3B 00 00")}, bench.commands());
    }
    {
        DeviceBench bench(settings);
        storage(bench, true, "55 6C");
        lastDocument(bench);
        bench.device->writeLastFiscalDocumentToJournal(false);
        // The refusal 6C of the register query is taken as "nothing still printing". The earlier
        // blocks left the shared journal empty, so the two lines come from this document.
        EXPECT_EQ(2u, journaled().size()) << "a register without register 59 still has its documents journaled";
    }
}

TEST_F(Orbek25JournalEntry, ARegisterWithoutADocumentFailsTheEntry)
{
    DeviceBench bench(settings);
    storage(bench, true);
    // The very first line is refused, so there is no document to write. The error must reach the
    // caller and leave no partial entry.
    bench.on("C3 03 00 00", {"55 AA"});
    EXPECT_EQ(LIBRVK_ERROR_NO_MORE_REPORTS, errorOf([&] { bench.device->writeLastFiscalDocumentToJournal(false); }));
    EXPECT_TRUE(journaled().empty());
}
