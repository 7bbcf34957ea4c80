#pragma once

#include <string>
#include <vector>

#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter {
class Settings;
}

namespace Rvk10::FiscalPrinter::Journal {

// The host's copy of the documents a register printed: their printed lines (protocol 2.x) and
// their raw data (protocol 5.0), keyed by fiscal storage serial number, document number and
// shift. Ranges are inclusive; failures are error 199 (LIBRVK_ERROR_JOURNAL).
class IJournal {
public:
    struct DocumentLine {
        int font = 0;
        // 1 for a double-height line, 2 for a normal one.
        int height = 2;
        int lineSpacing = 0;
        int brightness = 0;
        bool doubleWidth = false;
        std::wstring text;

        bool operator==(const DocumentLine &other) const = default;
    };
    using Document = std::vector<DocumentLine>;

    virtual ~IJournal() = default;

    virtual void writeDocumentLines(const std::wstring &serial, int shift, int number,
                                    const std::vector<DocumentLine> &lines, long time) = 0;
    virtual std::vector<Document> getDocumentsLinesByNumbers(const std::wstring &serial, unsigned from, unsigned to) = 0;
    virtual std::vector<Document> getDocumentsLinesByShifts(const std::wstring &serial, unsigned from, unsigned to) = 0;
    virtual void writeDocument(const std::wstring &serial, int shift, int number, const Utils::CmdBuf &data,
                               long time) = 0;
    virtual std::vector<Utils::CmdBuf> getDocumentsByNumbers(const std::wstring &serial, unsigned from, unsigned to) = 0;
    virtual std::vector<Utils::CmdBuf> getDocumentsByShifts(const std::wstring &serial, unsigned from, unsigned to) = 0;

    // A new journal of the settings, owned by the caller; error 199 when none is configured.
    static IJournal *get(const Settings &settings);
};

// "Ошибка электронного журнала (<prefix> <message>)".
std::wstring errorText(const std::wstring &prefix, const std::string &message);

}
