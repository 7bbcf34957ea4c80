#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fiscal_printer/settings.h"
#include "services/journal.h"

struct sqlite3;

namespace Rvk10::FiscalPrinter::Journal {

// The documents journal in one SQLite file (tables EJ, DOCUMENTS_DATA and INFO). Every
// operation opens the file, brings its schema up to date, does its work and closes it again.
class SQLite3Journal : public IJournal {
public:
    // The columns of one result row.
    class RowReader {
    public:
        virtual ~RowReader() = default;
        virtual int integer(int column) const = 0;
        virtual std::wstring text(int column) const = 0;
        virtual Utils::CmdBuf blob(int column) const = 0;
    };

    explicit SQLite3Journal(const Settings &settings);

    void writeDocumentLines(const std::wstring &serial, int shift, int number, const std::vector<DocumentLine> &lines,
                            long time) override;
    std::vector<Document> getDocumentsLinesByNumbers(const std::wstring &serial, unsigned from, unsigned to) override;
    std::vector<Document> getDocumentsLinesByShifts(const std::wstring &serial, unsigned from, unsigned to) override;
    void writeDocument(const std::wstring &serial, int shift, int number, const Utils::CmdBuf &data, long time) override;
    std::vector<Utils::CmdBuf> getDocumentsByNumbers(const std::wstring &serial, unsigned from, unsigned to) override;
    std::vector<Utils::CmdBuf> getDocumentsByShifts(const std::wstring &serial, unsigned from, unsigned to) override;

    sqlite3 *openDataBase();
    void initDataBase(sqlite3 *connection);
    void checkExec(sqlite3 *connection, const char *statement);

private:
    // Runs a range query of the serial and hands every row to `row`.
    void forEachRow(const char *query, const std::wstring &serial, unsigned from, unsigned to,
                    const std::function<void(const RowReader &)> &row);
    std::vector<Document> readLines(const char *query, const std::wstring &serial, unsigned from, unsigned to);
    std::vector<Utils::CmdBuf> readDocuments(const char *query, const std::wstring &serial, unsigned from, unsigned to);

    Settings m_settings;
};

}
