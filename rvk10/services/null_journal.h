#pragma once

#include "services/journal.h"

namespace Rvk10::FiscalPrinter::Journal {

// A documents journal that keeps nothing: every operation is not supported (error 11), for the
// callers that must hold a journal where there is none.
class NullJournal : public IJournal {
public:
    void writeDocumentLines(const std::wstring &serial, int shift, int number, const std::vector<DocumentLine> &lines,
                            long time) override;
    std::vector<Document> getDocumentsLinesByNumbers(const std::wstring &serial, unsigned from, unsigned to) override;
    std::vector<Document> getDocumentsLinesByShifts(const std::wstring &serial, unsigned from, unsigned to) override;
    void writeDocument(const std::wstring &serial, int shift, int number, const Utils::CmdBuf &data, long time) override;
    std::vector<Utils::CmdBuf> getDocumentsByNumbers(const std::wstring &serial, unsigned from, unsigned to) override;
    std::vector<Utils::CmdBuf> getDocumentsByShifts(const std::wstring &serial, unsigned from, unsigned to) override;
};

}
