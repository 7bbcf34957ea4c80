#pragma once

#include "fiscal_printer/report/registration_tlvs_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The attributes of a registration of the fiscal storage by its number.
class Orbek50RegistrationTLVSReport : public RegistrationTLVSReport {
public:
    // The most bytes a registration's attributes take; a device sending more is refused.
    static constexpr std::size_t LIMIT = 65535;

    Orbek50RegistrationTLVSReport(IOrbek50Device *device, int registrationNumber);

protected:
    void readAll() override;

private:
    IOrbek50Device *m_device;
};

}
