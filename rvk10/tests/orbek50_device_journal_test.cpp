// The documents journal of a protocol 5.0 register: the last fiscal document read back from the
// register's journal and kept in the host's journal with its storage, shift and number (once,
// however often it is saved), and the register's journal searched by identifier or number.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <json/reader.h>
#include <json/value.h>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "services/journal.h"
#include "utils/array_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Holds a folder for one test's journal database, named after the process id so that test programs
// running at the same time keep apart. Two of these in one process would share the folder, and the
// first destroyed would empty it for the other. The tests declare it ahead of the devices, because
// locals are destroyed in reverse order: the devices that use the database go first, the folder
// last.
struct JournalFolder {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("rvk10-p50-journal-" + std::to_string(::getpid()));
    JournalFolder() { std::filesystem::create_directories(folder); }
    ~JournalFolder() { std::filesystem::remove_all(folder); }
};

std::function<void(FiscalPrinter::Settings &)> journalAt(const std::filesystem::path &file)
{
    // The path is captured by copy: callers pass a temporary such as where.folder /
    // "documents.db", which a captured reference would outlive if the function were kept.
    return [file](FiscalPrinter::Settings &settings) {
        settings.UseDocumentsJournal = true;
        settings.DocumentsJournalPath = file.wstring();
    };
}

// Counts the documents stored under one number by opening the host's journal from the device's own
// settings, apart from any journal the device holds. Both ends of the range are the same number,
// so 1 means stored once and 2 would mean a duplicate.
std::size_t storedDocuments(Orbek50FiscalPrinter &device, unsigned number)
{
    std::unique_ptr<FiscalPrinter::Journal::IJournal> journal(FiscalPrinter::Journal::IJournal::get(device.settings()));
    return journal->getDocumentsByNumbers(L"9999078900012345", number, number).size();
}

}

TEST(Orbek50Journal, TheLastFiscalDocumentIsStoredOnce)
{
    JournalFolder where;
    EmulatorDevice link(EmulatorDevice::Tcp, {}, testTimings(), journalAt(where.folder / "documents.db"));
    Orbek50FiscalPrinter &device = link.device();
    Parameters input;
    Utils::Properties output;
    ASSERT_EQ(errorOf([&] { device.openShift(input.list, output, Utils::Properties()); }), 0);
    output.reset();
    // Read after the shift is opened, so this is the number of the document the opening produced;
    // a zero would leave nothing to look for.
    const unsigned number = device.lastFNDocumentNumber();
    ASSERT_GT(number, 0u);
    // Kept to compare with the stored copy below, byte for byte.
    const Utils::CmdBuf printed = device.readLastJournalDocument();
    EXPECT_FALSE(printed.empty());

    // The repeated call is the point: the count of 1 below shows that the document is there and
    // that saving it again added no second entry.
    device.saveLastDocumentInJournalIfNeeded(false);
    device.saveLastDocumentInJournalIfNeeded(false);
    EXPECT_EQ(storedDocuments(device, number), 1u);
    std::unique_ptr<FiscalPrinter::Journal::IJournal> journal(FiscalPrinter::Journal::IJournal::get(device.settings()));
    const auto documents = journal->getDocumentsByNumbers(L"9999078900012345", number, number);
    // Stops the test here if the count is wrong, since documents[0] below needs an element.
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].buffer(), printed.buffer());
    // by shift: the open shift's number
    EXPECT_EQ(journal->getDocumentsByShifts(L"9999078900012345", 1, 100000).size(), 1u);
}

TEST(Orbek50Journal, NothingIsStoredWithoutTheJournalOrADocumentAndFailuresAreOnlyLogged)
{
    JournalFolder where;
    {
        // the journal switched off: nothing read from the register, nothing written
        EmulatorDevice off;
        EXPECT_EQ(errorOf([&] { off.device().writeLastFiscalDocumentToJournal(false); }), 0);
    }
    EmulatorDevice link(EmulatorDevice::Tcp, {}, testTimings(), journalAt(where.folder / "documents.db"));
    Orbek50FiscalPrinter &device = link.device();
    // a storage without documents
    putRows(link, {"fiscal 3430 * 3030 \\x03\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                   "9999078900012345\\x00\\x00\\x00\\x00;"});
    // The storage number in this answer is followed by four zero bytes, so there is no last
    // document to fetch, and that counts as success, not as an error.
    EXPECT_EQ(errorOf([&] { device.writeLastFiscalDocumentToJournal(false); }), 0);
    // The database file is still absent, so the call ended before anything was created on disk.
    EXPECT_FALSE(std::filesystem::exists(where.folder / "documents.db"));
    // a journal that cannot be written: the error is logged, never passed on
    EmulatorDevice broken(EmulatorDevice::Tcp, {}, testTimings(), journalAt(where.folder / "missing" / "documents.db"));
    // JournalFolder creates only its own folder, not "missing" inside it, so the database file has
    // no directory to be created in.
    Orbek50FiscalPrinter &again = broken.device();
    EXPECT_EQ(errorOf([&] { again.writeLastFiscalDocumentToJournalIgnoreError(false); }), 0);
    EXPECT_EQ(errorOf([&] { again.saveLastDocumentInJournalIfNeeded(false); }), 0);
}

TEST(Orbek50Journal, TheRegistersJournalIsSearchedByIdentifierOrNumber)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // The first row answers a search for number 17 with sixteen identifier bytes and a date; the
    // second answers a search by identifier with number 17 and the same date.
    putRows(link, {"fiscal 5252 17; 3030 \\x01\\x23\\x45\\x67\\x89\\xAB\\xCD\\xEF\\x01\\x23\\x45\\x67\\x89\\xAB\\xCD\\xEF;"
                   "010124120000;",
                   "fiscal 5251 * 3030 17;010124120000;"});
    {
        Parameters input;
        input.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 17);
        Utils::Properties output;
        ASSERT_EQ(errorOf([&] { device.findDocumentInJournal(input.list, output, Utils::Properties()); }), 0);
        ASSERT_NE(output.getLast(LIBRVK_PARAM_GUID), nullptr);
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_GUID)->asArray().size(), 16u);
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_DOCUMENT_NUMBER)->asInteger(), 17u);
        // The row's 010124120000 is 1 January 2024, 12:00:00, which as UTC is 1704110400.
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_DATE_TIME)->asTime_t(), 1704110400);
        output.reset();
    }
    {
        Parameters input;
        // The same sixteen bytes as in the row above, written as text with braces and dashes.
        input.text(LIBRVK_PARAM_GUID, L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
        Utils::Properties output;
        ASSERT_EQ(errorOf([&] { device.findDocumentInJournal(input.list, output, Utils::Properties()); }), 0);
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_GUID)->asString(), L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
        EXPECT_EQ(output.getLast(LIBRVK_PARAM_DOCUMENT_NUMBER)->asInteger(), 17u);
        output.reset();
    }
    struct Case {
        const char *name;
        bool guid, number;
        const wchar_t *text;
        int error;
    };
    // In the first case "00" is valid hexadecimal, so the error comes from giving both keys at
    // once, not from the text.
    const Case cases[] = {
        {"both", true, true, L"00", LIBRVK_ERROR_INVALID_PARAM},
        {"neither", false, false, L"", LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"not hexadecimal", true, false, L"{0123-zz}", LIBRVK_ERROR_INVALID_PARAM},
    };
    for (const Case &c : cases) {
        Parameters input;
        // A parameter is added only when its flag is set, so "neither" sends an empty list rather
        // than an empty identifier.
        if (c.guid)
            input.text(LIBRVK_PARAM_GUID, c.text);
        if (c.number)
            input.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 17);
        Utils::Properties output;
        EXPECT_EQ(errorOf([&] { device.findDocumentInJournal(input.list, output, Utils::Properties()); }), c.error)
            << c.name;
        output.reset();
    }
    // Braces, spaces and dashes are skipped and both letter cases are accepted: 0a, 1B and ff
    // become three bytes, so the conversion itself does not insist on sixteen.
    EXPECT_EQ(Orbek50FiscalPrinter::guidToArray(L"{0a 1B-ff}").buffer(), (std::vector<unsigned char>{0x0A, 0x1B, 0xFF}));
}

namespace {

// The journal printing the emulator did, in order: "begin:0", "piece:<text>", "end:4", ...
std::vector<std::string> journalPrinting(EmulatorDevice &link)
{
    // The answer carries a JSON array after some leading text, so parsing starts at the first '[';
    // without one, substr would throw.
    const std::string answer = link.emulator().control("printed");
    Json::Value entries;
    Json::Reader().parse(answer.substr(answer.find('[')), entries);
    std::vector<std::string> printed;
    // Entries of other kinds are passed over, so other printing does not disturb the comparison.
    for (const Json::Value &entry : entries) {
        const std::string kind = entry["kind"].asString();
        if (kind == "journal-begin")
            printed.push_back("begin:" + entry["text"].asString());
        else if (kind == "journal")
            printed.push_back("piece:" + entry["text"].asString());
        else if (kind == "journal-end")
            printed.push_back("end:" + entry["text"].asString());
    }
    return printed;
}

}

// Documents of the host's journal printed again by the register, by their numbers or by their
// shifts: each between a beginning and an end (the first begun with 0, the last ended with 0,
// the others 4), its bytes in pieces of at most 256.
TEST(Orbek50Journal, DocumentsOfTheJournalArePrintedAgainByNumberOrShift)
{
    JournalFolder where;
    EmulatorDevice link(EmulatorDevice::Tcp, {}, testTimings(), journalAt(where.folder / "documents.db"));
    Orbek50FiscalPrinter &device = link.device();
    {
        std::unique_ptr<FiscalPrinter::Journal::IJournal> journal(FiscalPrinter::Journal::IJournal::get(device.settings()));
        // Written straight into the host's journal as storage, shift, number, bytes and time. The
        // block closes this journal before the device is asked to print from it.
        journal->writeDocument(L"9999078900012345", 3, 10, Utils::CmdBuf::fromString(std::string("first;document")), 1704110400);
        journal->writeDocument(L"9999078900012345", 3, 11, Utils::CmdBuf::fromString(std::string(600, 'x')), 1704110500);
        journal->writeDocument(L"9999078900012345", 4, 12, Utils::CmdBuf::fromString(std::string("third")), 1704110600);
        // Number 13 lies inside the range asked for below, so only its storage number can keep it
        // out.
        journal->writeDocument(L"0000000000000001", 3, 13, Utils::CmdBuf::fromString(std::string("other storage")), 1704110700);
    }
    const auto report = [&](int type, int firstId, unsigned first, int lastId, unsigned last) {
        Parameters input;
        input.integer(LIBRVK_PARAM_REPORT_TYPE, type).integer(firstId, first).integer(lastId, last);
        Utils::Properties output;
        return errorOf([&] { device.report(input.list, output, Utils::Properties()); });
    };
    ASSERT_EQ(report(LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS, LIBRVK_PARAM_DOCUMENT_NUMBER, 10, LIBRVK_PARAM_DOCUMENT_NUMBER_END, 13), 0);
    // The 600 bytes of document 11 come out as 256 + 256 + 88. Document 10 is first, so it begins
    // with 0, and document 12 is last, so it ends with 0.
    const std::vector<std::string> byNumbers = {
        "begin:0", "piece:first;document", "end:4",
        "begin:4", "piece:" + std::string(256, 'x'), "piece:" + std::string(256, 'x'), "piece:" + std::string(88, 'x'), "end:4",
        "begin:4", "piece:third", "end:0"};
    EXPECT_EQ(journalPrinting(link), byNumbers) << "the other storage's document is not this register's";

    ASSERT_EQ(report(LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS, LIBRVK_PARAM_SHIFT_NUMBER, 4, LIBRVK_PARAM_SHIFT_NUMBER_END, 4), 0);
    // The emulator's list keeps growing, so the second report is expected after the first one's
    // entries. Shift 4 holds one document, which is both first and last and so has 0 at both ends.
    std::vector<std::string> byShifts = byNumbers;
    for (const char *line : {"begin:0", "piece:third", "end:0"})
        byShifts.push_back(line);
    EXPECT_EQ(journalPrinting(link), byShifts);

    // A range without documents, and ranges without their ends.
    EXPECT_EQ(report(LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS, LIBRVK_PARAM_DOCUMENT_NUMBER, 20, LIBRVK_PARAM_DOCUMENT_NUMBER_END, 30),
              LIBRVK_ERROR_NO_DOCUMENTS_FOUND_IN_JOURNAL);
    // Only the start of each range is given. No document was written for shift 10, yet the missing
    // end is what gets reported, not an empty result.
    for (const auto &[type, given] : {std::pair{LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS, LIBRVK_PARAM_DOCUMENT_NUMBER},
                                      std::pair{LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS, LIBRVK_PARAM_SHIFT_NUMBER}}) {
        Parameters input;
        input.integer(LIBRVK_PARAM_REPORT_TYPE, type).integer(given, 10);
        Utils::Properties output;
        EXPECT_EQ(errorOf([&] { device.report(input.list, output, Utils::Properties()); }), LIBRVK_ERROR_NO_REQUIRED_PARAM);
    }
    EXPECT_EQ(journalPrinting(link), byShifts) << "nothing more printed";
}
