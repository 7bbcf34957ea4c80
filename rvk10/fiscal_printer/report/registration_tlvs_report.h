#pragma once

#include "fiscal_printer/report/tlv_list_report.h"

namespace Rvk10::FiscalPrinter {

// The fiscal attributes of a registration (records type 5).
class RegistrationTLVSReport : public TlvListReport {
public:
    explicit RegistrationTLVSReport(int registrationNumber) : m_registrationNumber(registrationNumber) {}
    int registrationNumber() const { return m_registrationNumber; }

private:
    int m_registrationNumber;
};

}
