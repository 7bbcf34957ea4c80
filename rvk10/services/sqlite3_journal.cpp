/*
 * Keeps documents in an SQLite file, as text lines in EJ and as blobs in DOCUMENTS_DATA, both
 * keyed by serial, number and shift. Each read or write opens its own connection, brings the
 * schema up, prepares and binds a statement, steps it and closes everything again, so no database
 * handle outlives a call. Reads share forEachRow, which passes rows to a callback that builds the
 * result. SQLite failures leave through fail() as LIBRVK_ERROR_JOURNAL exceptions carrying
 * SQLite's own message.
 */
#include "services/sqlite3_journal.h"

#include <ctime>
#include <sqlite3.h>

#include "librvk10.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Journal {

using Utils::CmdBuf;
using Utils::Encodings::UTF8;

namespace {

constexpr int SchemaVersion = 2;

// Run in this order on each open, so every statement must bear repeating. Column order matters:
// the inserts name no columns and readLines picks them by position. TIMESTAMP stands last in EJ
// but first in DOCUMENTS_DATA.
const char *const SCHEMA[] = {
    "PRAGMA quick_check",
    "PRAGMA synchronous = EXTRA",
    // A rollback journal truncated after each write: the file is whole on its own, with no
    // write-ahead log beside it (the journal's file is copied and moved by its users).
    "PRAGMA journal_mode = TRUNCATE",
    "CREATE TABLE IF NOT EXISTS EJ(FN_SN STRING,NUMBER INTEGER,SHIFT INTEGER,LINE_NUMBER INTEGER,LINE TEXT,"
    "DOUBLE_WIDTH INTEGER,HEIGHT INTEGER,FONT INTEGER,LINESPACING INTEGER,BRIGHTNESS INTEGER,TIMESTAMP DATETIME,"
    "PRIMARY KEY(FN_SN, NUMBER, SHIFT, LINE_NUMBER));",
    "CREATE TABLE IF NOT EXISTS DOCUMENTS_DATA(TIMESTAMP DATETIME,FN_SN STRING,NUMBER INTEGER,SHIFT INTEGER,DATA BLOB,"
    "PRIMARY KEY(FN_SN, NUMBER, SHIFT));",
    "CREATE TABLE IF NOT EXISTS INFO(NAME TEXT,VALUE TEXT,PRIMARY KEY(NAME));",
};

// DATETIME() normalizes the bound minute: "2024-01-05 10:30" is stored as "2024-01-05 10:30:00".
const char *const INSERT_LINE = "INSERT OR REPLACE INTO EJ VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, DATETIME(?));";
// A document written again loses the lines beyond its new count.
const char *const DELETE_LINES = "DELETE FROM EJ WHERE FN_SN = ? AND NUMBER = ? AND SHIFT = ?;";
const char *const INSERT_DOCUMENT = "INSERT OR REPLACE INTO DOCUMENTS_DATA VALUES(DATETIME(?), ?, ?, ?, ?);";
// Both ends of the range are included, so 5 to 7 finds 5, 6 and 7; a range whose start exceeds its
// end finds nothing. All four range queries take serial, from, to, as bindRange binds them.
const char *const LINES_BY_NUMBERS = "SELECT * FROM EJ WHERE FN_SN = ? AND NUMBER >= ? AND NUMBER <= ?;";
const char *const LINES_BY_SHIFTS = "SELECT * FROM EJ WHERE FN_SN = ? AND SHIFT >= ? AND SHIFT <= ?;";
const char *const DOCUMENTS_BY_NUMBERS = "SELECT DATA FROM DOCUMENTS_DATA WHERE FN_SN = ? AND NUMBER >= ? AND NUMBER <= ?;";
const char *const DOCUMENTS_BY_SHIFTS = "SELECT DATA FROM DOCUMENTS_DATA WHERE FN_SN = ? AND SHIFT >= ? AND SHIFT <= ?;";

[[noreturn]] void fail(const wchar_t *prefix, const std::string &message)
{
    throw Utils::Exception(LIBRVK_ERROR_JOURNAL, errorText(prefix, message));
}

// The document time to the minute, broken down as UTC.
std::string minuteOf(long time)
{
    // Seconds are cut off, not rounded: 119 gives "1970-01-01 00:01".
    const std::tm tm = Utils::TimeUtils::timeToTm(time);
    char text[80];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

// One open connection, closed when it goes out of scope (a pending transaction is abandoned).
struct Connection {
    sqlite3 *db;
    // sqlite3_close refuses to close while a statement is unfinalized, so a Connection must be
    // declared before the Statements that use it: locals are destroyed in reverse order.
    ~Connection() { sqlite3_close(db); }
};

// One prepared statement; its binds and step fail with the connection's message. Finalized
// when it goes out of scope, before the connection is closed.
class Statement : public SQLite3Journal::RowReader {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        // When this throws, the destructor does not run; nothing leaks, as a failed prepare leaves
        // the statement null.
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail(L"Ошибка sqlite3_prepare_v2", sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Placeholder indexes start at 1, while the column indexes of the readers below start at 0.
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which the wide-string overload needs,
    // as its converted string is gone when the call returns.
    void bind(int index, const std::string &text)
    {
        if (sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail(L"Ошибка sqlite3_bind_text", sqlite3_errmsg(m_db));
    }
    void bind(int index, const std::wstring &text) { bind(index, Utils::Encodings::to_char(text, UTF8)); }
    void bind(int index, long long value)
    {
        if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
            fail(L"Ошибка sqlite3_bind_int", sqlite3_errmsg(m_db));
    }
    void bind(int index, const CmdBuf &data)
    {
        // A zero-length blob is stored as such, not as NULL.
        static const unsigned char none = 0;
        // A null pointer would bind NULL whatever the length, so an empty buffer lends the address
        // of a byte that is not read.
        const void *bytes = data.empty() ? &none : data.constData();
        if (sqlite3_bind_blob64(m_statement, index, bytes, data.size(), SQLITE_TRANSIENT) != SQLITE_OK)
            fail(L"Ошибка sqlite3_bind_blob64", sqlite3_errmsg(m_db));
    }
    // Widening to 64 bits keeps the upper half of the unsigned range positive: 4294967295 does not
    // turn into -1.
    void bindRange(const std::wstring &serial, unsigned from, unsigned to)
    {
        bind(1, serial);
        bind(2, static_cast<long long>(from));
        bind(3, static_cast<long long>(to));
    }
    // Runs a statement that returns no rows.
    void execute()
    {
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            fail(L"Ошибка sqlite3_step", sqlite3_errmsg(m_db));
    }
    // The next row; false at the end. A step that ends in an error is reported as the
    // finalizing of the statement would report it.
    bool next()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            fail(L"Ошибка sqlite3_finalize", sqlite3_errmsg(m_db));
        return false;
    }
    // Makes the statement ready for another run. SQLite rejects binds on a statement that has been
    // stepped and not reset, and a reset alone keeps the old values; clearing turns them into
    // NULL. On a fresh statement both calls are harmless.
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    int integer(int column) const override { return sqlite3_column_int(m_statement, column); }
    std::wstring text(int column) const override
    {
        // The text is fetched before its size, so that the size is that of the UTF-8 form. A NULL
        // column gives an empty string.
        const unsigned char *value = sqlite3_column_text(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return value ? Utils::Encodings::to_wchar(std::string(reinterpret_cast<const char *>(value), size), UTF8)
                     : std::wstring();
    }
    CmdBuf blob(int column) const override
    {
        // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come
        // back as an empty buffer.
        const void *value = sqlite3_column_blob(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return value && size > 0 ? CmdBuf(value, static_cast<std::size_t>(size)) : CmdBuf();
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

}

std::wstring errorText(const std::wstring &prefix, const std::string &message)
{
    return L"Ошибка электронного журнала (" + prefix + L" " + Utils::Encodings::to_wchar(message, UTF8) + L")";
}

// The caller owns the journal returned. The constructor's exception for an unconfigured journal
// passes through.
IJournal *IJournal::get(const Settings &settings)
{
    return new SQLite3Journal(settings);
}

SQLite3Journal::SQLite3Journal(const Settings &settings) : m_settings(settings)
{
    if (!m_settings.UseDocumentsJournal || m_settings.DocumentsJournalPath.empty())
        throw Utils::Exception(LIBRVK_ERROR_JOURNAL, L"БД документов не настроена");
}

sqlite3 *SQLite3Journal::openDataBase()
{
    sqlite3 *db = nullptr;
    const std::string path = Utils::Encodings::to_char(m_settings.DocumentsJournalPath, UTF8);
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite usually supplies a handle even when the open fails, and it holds the message,
        // which is copied before the close frees it. The handle is null only when it could not be
        // allocated; closing null does nothing.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        fail(L"Ошибка sqlite3_open", message);
    }
    // A lock held by another connection is waited for up to 5 seconds before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Rows that the statement returns are discarded, as no callback is given. The error text belongs
// to SQLite's allocator, so it is copied and freed before fail() can throw.
void SQLite3Journal::checkExec(sqlite3 *connection, const char *statement)
{
    char *error = nullptr;
    const int result = sqlite3_exec(connection, statement, nullptr, nullptr, &error);
    const std::string message = error ? error : "NO INFO";
    sqlite3_free(error);
    if (result != SQLITE_OK)
        fail(L"Ошибка sqlite3_exec", message);
}

// Also runs ahead of reads, so reading from a new file creates its tables and finds no rows. It
// must come before BEGIN: SQLite does not change the journal mode or the synchronous setting
// inside a transaction.
void SQLite3Journal::initDataBase(sqlite3 *connection)
{
    for (const char *statement : SCHEMA)
        checkExec(connection, statement);
    // The VERSION row is rewritten on each open; the TEXT column turns the bound 2 into "2".
    Statement version(connection, "INSERT OR REPLACE INTO INFO VALUES('VERSION', ?);");
    version.bind(1, static_cast<long long>(SchemaVersion));
    version.execute();
}

// Replaces all lines of the document in one transaction: an exception before COMMIT closes the
// connection, which rolls back, and the earlier lines remain.
void SQLite3Journal::writeDocumentLines(const std::wstring &serial, int shift, int number,
                                        const std::vector<DocumentLine> &lines, long time)
{
    const std::string minute = minuteOf(time);
    Connection connection{openDataBase()};
    initDataBase(connection.db);
    // The first statement writes, so the transaction takes the write lock at once.
    checkExec(connection.db, "BEGIN TRANSACTION");
    {
        // Replacing by key alone would not do: a document of 5 lines written again with 3 would
        // keep rows 3 and 4. NUMBER is bound before SHIFT, the reverse of this method's
        // parameters.
        Statement stale(connection.db, DELETE_LINES);
        stale.bind(1, serial);
        stale.bind(2, static_cast<long long>(number));
        stale.bind(3, static_cast<long long>(shift));
        stale.execute();
    }
    Statement insert(connection.db, INSERT_LINE);
    // With no lines the loop is skipped and the commit leaves the document without any.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DocumentLine &line = lines[i];
        insert.reset();
        insert.bind(1, serial);
        insert.bind(2, static_cast<long long>(number));
        insert.bind(3, static_cast<long long>(shift));
        // LINE_NUMBER counts from 0 and completes the primary key.
        insert.bind(4, static_cast<long long>(i));
        insert.bind(5, line.text);
        insert.bind(6, static_cast<long long>(line.doubleWidth ? 1 : 0));
        insert.bind(7, static_cast<long long>(line.height));
        insert.bind(8, static_cast<long long>(line.font));
        insert.bind(9, static_cast<long long>(line.lineSpacing));
        insert.bind(10, static_cast<long long>(line.brightness));
        insert.bind(11, minute);
        insert.execute();
    }
    checkExec(connection.db, "COMMIT");
}

// A single INSERT is a transaction of its own, so no BEGIN is needed. A document with the same
// serial, number and shift is overwritten.
void SQLite3Journal::writeDocument(const std::wstring &serial, int shift, int number, const CmdBuf &data, long time)
{
    const std::string minute = minuteOf(time);
    Connection connection{openDataBase()};
    initDataBase(connection.db);
    Statement insert(connection.db, INSERT_DOCUMENT);
    insert.bind(1, minute);
    insert.bind(2, serial);
    insert.bind(3, static_cast<long long>(number));
    insert.bind(4, static_cast<long long>(shift));
    insert.bind(5, data);
    insert.execute();
}

// The reader handed to the callback is the statement itself and shows only the current row: values
// must be taken out during the call. The connection stays open until the last row is done, and an
// exception from the callback still closes it.
void SQLite3Journal::forEachRow(const char *query, const std::wstring &serial, unsigned from, unsigned to,
                                const std::function<void(const RowReader &)> &row)
{
    Connection connection{openDataBase()};
    initDataBase(connection.db);
    Statement select(connection.db, query);
    select.bindRange(serial, from, to);
    while (select.next())
        row(select);
}

std::vector<IJournal::Document> SQLite3Journal::readLines(const char *query, const std::wstring &serial, unsigned from,
                                                          unsigned to)
{
    std::vector<Document> documents;
    // The starting value is never compared, as the empty list is tested first.
    int previous = 0;
    forEachRow(query, serial, from, to, [&](const RowReader &select) {
        const int number = select.integer(1);
        // A change of number starts a new document: rows numbered 7, 7, 8 give two documents, of
        // two lines and one. Only the row just before is compared.
        if (documents.empty() || number != previous)
            documents.emplace_back();
        previous = number;
        DocumentLine line;
        // Positions in EJ: 4 is LINE and 9 is BRIGHTNESS. The serial, shift, line number and
        // timestamp are not returned.
        line.text = select.text(4);
        line.doubleWidth = select.integer(5) != 0;
        line.height = select.integer(6);
        line.font = select.integer(7);
        line.lineSpacing = select.integer(8);
        line.brightness = select.integer(9);
        documents.back().push_back(line);
    });
    return documents;
}

std::vector<CmdBuf> SQLite3Journal::readDocuments(const char *query, const std::wstring &serial, unsigned from,
                                                  unsigned to)
{
    std::vector<CmdBuf> documents;
    forEachRow(query, serial, from, to, [&](const RowReader &select) {
        CmdBuf data = select.blob(0);
        // Empty documents are left out, so the result can be shorter than the number of rows
        // matched.
        if (!data.empty())
            documents.push_back(data);
    });
    return documents;
}

std::vector<IJournal::Document> SQLite3Journal::getDocumentsLinesByNumbers(const std::wstring &serial, unsigned from,
                                                                           unsigned to)
{
    return readLines(LINES_BY_NUMBERS, serial, from, to);
}

std::vector<IJournal::Document> SQLite3Journal::getDocumentsLinesByShifts(const std::wstring &serial, unsigned from,
                                                                          unsigned to)
{
    return readLines(LINES_BY_SHIFTS, serial, from, to);
}

std::vector<CmdBuf> SQLite3Journal::getDocumentsByNumbers(const std::wstring &serial, unsigned from, unsigned to)
{
    return readDocuments(DOCUMENTS_BY_NUMBERS, serial, from, to);
}

std::vector<CmdBuf> SQLite3Journal::getDocumentsByShifts(const std::wstring &serial, unsigned from, unsigned to)
{
    return readDocuments(DOCUMENTS_BY_SHIFTS, serial, from, to);
}

}
