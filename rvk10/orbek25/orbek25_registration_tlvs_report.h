#pragma once

#include "fiscal_printer/report/registration_tlvs_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class OrbekFiscalPrinter;

// The fiscal attributes of a registration kept in the fiscal storage of a protocol 2.x
// register (A4h 44h, then A4h 47h until the storage has no more).
class OrbekRegistrationTLVSReport : public RegistrationTLVSReport {
public:
    OrbekRegistrationTLVSReport(OrbekFiscalPrinter *printer, int registrationNumber)
        : RegistrationTLVSReport(registrationNumber), m_printer(printer)
    {
    }

protected:
    void readAll() override;

private:
    OrbekFiscalPrinter *m_printer;
};

}
