#pragma once

#include "fiscal_printer/report/document_tlvs_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

class OrbekFiscalPrinter;

// The fiscal attributes of a document in the fiscal storage of a protocol 2.x register, read
// in blocks (A4h 45h, then A4h 46h until the storage has no more); a reading the storage
// interrupted is started again, five times at most.
class OrbekDocumentTLVSReport : public DocumentTLVSReport {
public:
    OrbekDocumentTLVSReport(OrbekFiscalPrinter *printer, int documentNumber)
        : DocumentTLVSReport(documentNumber), m_printer(printer)
    {
    }

    int documentType() override { return m_documentType; }
    int documentSize() override { return m_documentSize; }

    // The blocks of `next` appended until the storage has no more data (error 123).
    static Utils::CmdBuf readStorageBlocks(OrbekFiscalPrinter *printer, unsigned char next);

protected:
    void readAll() override;

private:
    void doReadAll();

    OrbekFiscalPrinter *m_printer;
    int m_documentType = 0;
    int m_documentSize = 0;
};

}
