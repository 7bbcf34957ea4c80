#pragma once

#include "fiscal_printer/report/tlv_list_report.h"

namespace Rvk10::FiscalPrinter {

// The fiscal attributes of a stored document (records type 1).
class DocumentTLVSReport : public TlvListReport {
public:
    explicit DocumentTLVSReport(int documentNumber) : m_documentNumber(documentNumber) {}
    int documentNumber() const { return m_documentNumber; }

protected:
    virtual int documentType() = 0;
    virtual int documentSize() = 0;
    void headerOutputs(Utils::Properties &out) override;

private:
    int m_documentNumber;
};

}
