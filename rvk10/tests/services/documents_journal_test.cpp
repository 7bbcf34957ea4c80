// The documents journal: printed lines and raw documents written, read back by number and by
// shift with a new journal each time, and the failures that must leave the store as it was.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "fiscal_printer/settings.h"
#include "librvk10.h"
#include "services/error_code_of.h"
#include "services/journal.h"
#include "services/null_journal.h"
#include "services/sqlite3_journal.h"
#include "utils/exception.h"

using namespace Rvk10::FiscalPrinter;
using Journal::IJournal;
using Line = IJournal::DocumentLine;
using Rvk10::Utils::CmdBuf;
using ServicesTest::codeOf;

namespace {

const std::wstring FN = L"9999078900012345";
// 2024-03-05 14:05:59 UTC
constexpr long AT = 1709647559;

// Gives each test a database file named after the test. The journal is reached through a new
// object for each operation, so results must come from the file and not from memory, and column()
// and exec() look at or alter the same file behind the journal's back.
class DocumentsJournal : public testing::Test {
protected:
    void SetUp() override
    {
        const char *home = std::getenv("RVK10_HOME");
        m_path = std::filesystem::path(home ? home : "/tmp")
                 / (std::string("journal-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
        // Rows left by an earlier run would spoil the counts; nothing deletes the file after the
        // test.
        std::filesystem::remove(m_path);
    }

    // The smallest configuration the journal accepts: both the switch and the path are needed.
    Settings settings() const
    {
        Settings s;
        s.UseDocumentsJournal = true;
        s.DocumentsJournalPath = m_path.wstring();
        return s;
    }
    // A new journal object: every operation opens the file anew anyway.
    std::unique_ptr<IJournal> journal() const { return std::unique_ptr<IJournal>(IJournal::get(settings())); }

    // One column of the rows of a query, as text, straight from the file.
    std::vector<std::string> column(const std::string &sql) const
    {
        // Results of the SQLite calls are not checked here: a query that fails gives an empty
        // list, which then differs from the expected rows.
        sqlite3 *db = nullptr;
        sqlite3_open(m_path.string().c_str(), &db);
        std::vector<std::string> values;
        sqlite3_exec(
            db, sql.c_str(),
            [](void *out, int, char **row, char **) {
                // SQLite passes SQL NULL as a null pointer, from which a std::string must not be
                // built.
                static_cast<std::vector<std::string> *>(out)->push_back(row[0] ? row[0] : "NULL");
                // Zero asks for the next row; any other value would stop the query.
                return 0;
            },
            &values, nullptr);
        sqlite3_close(db);
        return values;
    }
    void exec(const std::string &sql) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(m_path.string().c_str(), &db);
        // ASSERT_EQ returns from exec() only, so after a failure the calling test is marked failed
        // but still runs on.
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    std::filesystem::path m_path;
};

// Builds the lines to write as well as the lines to expect, so the fixed spacing and brightness
// match on both sides.
Line line(const std::wstring &text, int height = 2, bool doubleWidth = false, int font = 1)
{
    Line l;
    l.text = text;
    l.height = height;
    l.doubleWidth = doubleWidth;
    l.font = font;
    l.lineSpacing = 3;
    l.brightness = 7;
    return l;
}

}

TEST_F(DocumentsJournal, RefusedWhenNotConfigured)
{
    // Covers the switch off, the path empty, and both at once: either one missing is enough for a
    // refusal.
    const struct {
        bool use;
        std::wstring path;
    } cases[] = {{false, L"/tmp/x.db"}, {true, L""}, {false, L""}};
    for (const auto &c : cases) {
        Settings s;
        s.UseDocumentsJournal = c.use;
        s.DocumentsJournalPath = c.path;
        std::wstring description;
        // The delete frees the journal should get() return one instead of throwing.
        EXPECT_EQ(codeOf([&] { delete IJournal::get(s); }, &description), LIBRVK_ERROR_JOURNAL);
        EXPECT_EQ(description, L"БД документов не настроена");
    }
}

TEST_F(DocumentsJournal, LinesReadBackByNumberAndByShift)
{
    const std::vector<Line> first{line(L"КАССОВЫЙ ЧЕК", 1, true, 2), line(L"Чай  1 x 50.00"), line(L"ИТОГ =50.00", 2, true)};
    const std::vector<Line> second{line(L"ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ", 1)};
    // Written below with the same shift 4 and number 10 as the first document, so only the
    // storage's serial keeps them apart.
    const std::vector<Line> other{line(L"another storage")};
    journal()->writeDocumentLines(FN, 4, 10, first, AT);
    journal()->writeDocumentLines(FN, 5, 11, second, AT);
    journal()->writeDocumentLines(L"9999078900099999", 4, 10, other, AT);
    // Pasted into the SQL text, this serial would make the condition true for every row. The last
    // case expects its own document alone.
    journal()->writeDocumentLines(L"x' OR '1'='1", 4, 10, other, AT);

    const struct {
        const char *name;
        bool byShift;
        std::wstring serial;
        // Both ends belong to the range: 11 to 11 finds document 11, while 11 to 10 finds nothing
        // and is no error.
        unsigned from, to;
        std::vector<IJournal::Document> expected;
    } cases[] = {
        {"both by number", false, FN, 1, 100, {first, second}},
        {"one number", false, FN, 11, 11, {second}},
        {"shift 4", true, FN, 4, 4, {first}},
        {"shifts 4-5", true, FN, 4, 5, {first, second}},
        {"from above to", false, FN, 11, 10, {}},
        {"unknown storage", false, L"0000", 0, 100, {}},
        {"quote in the serial is a value", false, L"x' OR '1'='1", 0, 100, {other}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto documents = c.byShift ? journal()->getDocumentsLinesByShifts(c.serial, c.from, c.to)
                                         : journal()->getDocumentsLinesByNumbers(c.serial, c.from, c.to);
        EXPECT_EQ(documents, c.expected);
    }
    EXPECT_EQ(column("SELECT HEIGHT FROM EJ WHERE NUMBER = 11"), std::vector<std::string>{"1"});
    // Seconds are cut off: 14:05:59 is stored as 14:05:00. DISTINCT folds all rows into one, which
    // shows that every write stored the same time.
    EXPECT_EQ(column("SELECT DISTINCT TIMESTAMP FROM EJ"), std::vector<std::string>{"2024-03-05 14:05:00"});
    // The only row of INFO is the version of the table layout, written once although four journal
    // objects wrote to the file.
    EXPECT_EQ(column("SELECT NAME || '=' || VALUE FROM INFO"), std::vector<std::string>{"VERSION=2"});
}

TEST_F(DocumentsJournal, ADocumentWrittenAgainKeepsNoStaleLines)
{
    journal()->writeDocumentLines(FN, 1, 7, {line(L"a"), line(L"b"), line(L"c")}, AT);
    // Shorter than the first version on purpose: replacing line by line would leave "b" and "c"
    // behind.
    journal()->writeDocumentLines(FN, 1, 7, {line(L"A")}, AT);
    EXPECT_EQ(journal()->getDocumentsLinesByNumbers(FN, 7, 7), (std::vector<IJournal::Document>{{line(L"A")}}));
    // Counts the rows in the file itself, in case stale lines were merely left out by the reading.
    EXPECT_EQ(column("SELECT COUNT(*) FROM EJ"), std::vector<std::string>{"1"});
}

TEST_F(DocumentsJournal, AFailedWriteStoresNoneOfItsLines)
{
    journal()->writeDocumentLines(FN, 1, 7, {line(L"a"), line(L"b"), line(L"c")}, AT);
    // The trigger is stored in the database, so it also acts on the connection the journal opens
    // later. It lets "x" in and refuses "boom", which makes the write fail halfway.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON EJ WHEN NEW.LINE = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::wstring description;
    EXPECT_EQ(codeOf([&] { journal()->writeDocumentLines(FN, 1, 7, {line(L"x"), line(L"boom")}, AT); }, &description),
              LIBRVK_ERROR_JOURNAL);
    // The text given to RAISE comes back inside the journal's own message.
    EXPECT_EQ(description, L"Ошибка электронного журнала (Ошибка sqlite3_step refused)");
    // The old lines are all there and "x" is not: removing the old version and adding the new one
    // must succeed or be undone together.
    EXPECT_EQ(journal()->getDocumentsLinesByNumbers(FN, 7, 7),
              (std::vector<IJournal::Document>{{line(L"a"), line(L"b"), line(L"c")}}));
}

TEST_F(DocumentsJournal, RawDocumentsReadBackAndEmptyOnesAreSkipped)
{
    // Holds zero bytes in the middle and an FFh: handled as a C string, the document would end
    // after its first byte.
    const CmdBuf receipt(std::vector<unsigned char>{0x03, 0x00, 0x01, 0xFF, 0x00, 0x7A});
    const CmdBuf report(std::vector<unsigned char>{0x05, 0x10});
    journal()->writeDocument(FN, 2, 20, CmdBuf(std::vector<unsigned char>{0x01}), AT);
    // Takes the place of the one-byte document just written under number 20.
    journal()->writeDocument(FN, 2, 20, receipt, AT);
    // An empty document gets a row too, but reading leaves it out, so a range that holds only
    // number 21 gives an empty list.
    journal()->writeDocument(FN, 2, 21, CmdBuf(), AT);
    journal()->writeDocument(FN, 3, 22, report, AT);

    const struct {
        const char *name;
        bool byShift;
        unsigned from, to;
        std::vector<CmdBuf> expected;
    } cases[] = {
        {"all by number", false, 0, 100, {receipt, report}},
        {"empty one only", false, 21, 21, {}},
        {"shift 3", true, 3, 3, {report}},
        {"shifts 2-3", true, 2, 3, {receipt, report}},
        {"from above to", true, 3, 2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.byShift ? journal()->getDocumentsByShifts(FN, c.from, c.to)
                            : journal()->getDocumentsByNumbers(FN, c.from, c.to),
                  c.expected);
    }
    // Five calls are not five rows: numbers 20, 21 and 22 remain, as 20 was written twice.
    EXPECT_EQ(column("SELECT COUNT(*) FROM DOCUMENTS_DATA"), std::vector<std::string>{"3"}) << "the empty one is stored";
    EXPECT_EQ(column("SELECT DISTINCT TIMESTAMP FROM DOCUMENTS_DATA"), std::vector<std::string>{"2024-03-05 14:05:00"});
}

TEST_F(DocumentsJournal, UnusableFilesAreJournalErrors)
{
    const std::filesystem::path garbage = m_path.parent_path() / "journal-garbage.db";
    {
        // The inner block closes the stream, so the bytes are on file before SQLite opens it.
        std::ofstream out(garbage, std::ios::binary);
        // SQLite does not read the header on opening, so sqlite3_open succeeds on this file and
        // the first statement fails. A missing folder, by contrast, already fails in sqlite3_open.
        out << std::string(4096, 'z');
    }
    const struct {
        std::filesystem::path path;
        std::wstring prefix;
    } cases[] = {
        {m_path.parent_path() / "no-such-folder" / "j.db", L"Ошибка электронного журнала (Ошибка sqlite3_open "},
        {garbage, L"Ошибка электронного журнала (Ошибка sqlite3_exec "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.string());
        Settings s = settings();
        s.DocumentsJournalPath = c.path.wstring();
        // Making the journal does not touch the file: a bad path shows only at the first
        // operation.
        std::unique_ptr<IJournal> broken(IJournal::get(s));
        std::wstring description;
        EXPECT_EQ(codeOf([&] { broken->writeDocument(FN, 1, 1, CmdBuf(std::vector<unsigned char>{1}), AT); }, &description),
                  LIBRVK_ERROR_JOURNAL);
        // Only the beginning is compared, because SQLite's own wording follows it.
        EXPECT_EQ(description.rfind(c.prefix, 0), 0u) << description.size();
        // Reading reports the same error instead of an empty list, which would look like a journal
        // without documents.
        EXPECT_EQ(codeOf([&] { broken->getDocumentsLinesByNumbers(FN, 0, 10); }), LIBRVK_ERROR_JOURNAL);
    }
}

// The journal's file stands alone: a rollback journal, no write-ahead log beside it; a file an
// earlier version left in write-ahead mode is turned back at the next write.
TEST_F(DocumentsJournal, TheFileKeepsNoWriteAheadLog)
{
    // Write-ahead mode is recorded in the database file and outlasts the connection, so the
    // journal meets it on its next opening.
    exec("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS INFO(NAME TEXT,VALUE TEXT,PRIMARY KEY(NAME));");
    ASSERT_EQ(column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    journal()->writeDocumentLines(FN, 1, 2, {line(L"Чек")}, AT);
    journal()->writeDocument(FN, 1, 2, CmdBuf(std::vector<unsigned char>{0x01, 0x02}), AT);
    // "delete" is SQLite's rollback journal that is removed when a transaction ends.
    EXPECT_EQ(column("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    EXPECT_FALSE(std::filesystem::exists(m_path.string() + "-wal"));
    // The lines written during the change of mode must still be readable.
    EXPECT_EQ(journal()->getDocumentsLinesByNumbers(FN, 2, 2).size(), 1u);
}

TEST(NullJournal, EveryOperationIsNotSupported)
{
    Journal::NullJournal journal;
    // Reads and writes alike, even those with nothing to store, must be refused instead of passing
    // as a silent success.
    const std::function<void()> operations[] = {
        [&] { journal.writeDocumentLines(FN, 1, 1, {}, AT); },
        [&] { journal.getDocumentsLinesByNumbers(FN, 1, 2); },
        [&] { journal.getDocumentsLinesByShifts(FN, 1, 2); },
        [&] { journal.writeDocument(FN, 1, 1, CmdBuf(), AT); },
        [&] { journal.getDocumentsByNumbers(FN, 1, 2); },
        [&] { journal.getDocumentsByShifts(FN, 1, 2); },
    };
    for (const auto &operation : operations) {
        // Starts as "?" so that the empty description below must have been set by the error and is
        // not just the initial value.
        std::wstring description = L"?";
        EXPECT_EQ(codeOf(operation, &description), LIBRVK_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(description, L"");
    }
}
