#pragma once

#include "fiscal_printer/report/last_document_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class OrbekFiscalPrinter;

// The lines of the document a protocol 2.x register printed last, read in its mode 2 (the
// mode it was in is entered again afterwards).
class OrbekLastDocumentReport : public LastDocumentReport {
public:
    explicit OrbekLastDocumentReport(OrbekFiscalPrinter *printer) : m_printer(printer) {}

protected:
    void readAll() override;

private:
    OrbekFiscalPrinter *m_printer;
};

}
