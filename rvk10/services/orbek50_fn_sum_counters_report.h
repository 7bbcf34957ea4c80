#pragma once

#include "fiscal_printer/report/fn_sum_counters_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The sum counters of the fiscal storage (its command 36h): the shift, the counts, and per
// receipt type the sums by payment and tax with the corrections.
class Orbek50FnSumCountersReport : public FnSumCountersReport {
public:
    Orbek50FnSumCountersReport(IOrbek50Device *device, int countersType);

    static SumCounterRecord readCounters(const Utils::CmdBuf &data, int index);

protected:
    void readAll() override;

private:
    IOrbek50Device *m_device;
};

}
