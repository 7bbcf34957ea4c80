#pragma once

#include "fiscal_printer/report/scripts_info_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The scripts loaded in the register, asked for by number until the register reports the
// number as out of range (error 26).
class Orbek50ScriptsInfoReport : public ScriptsInfoReport {
public:
    // More scripts than any register holds: a device that never ends the list is refused.
    static constexpr int LIMIT = 4096;

    explicit Orbek50ScriptsInfoReport(IOrbek50Device *device);

protected:
    void readAll() override;

private:
    IOrbek50Device *m_device;
};

}
