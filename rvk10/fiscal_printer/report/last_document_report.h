#pragma once

#include <string>

#include "fiscal_printer/report/list_report.h"

namespace Rvk10::FiscalPrinter {

// One line of the last document as the register printed it.
struct DocumentLine {
    std::wstring text;
    int font = 0;
    bool doubleWidth = false;
    bool doubleHeight = false;
    int linespacing = 0;
    int brightness = 0;
};

// The lines of the last document (records type 0).
class LastDocumentReport : public ListReport<DocumentLine> {
protected:
    void recordOutputs(const DocumentLine &line, Utils::Properties &out) override;
};

}
