#pragma once

#include "fiscal_printer/report/fn_unsent_counters_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The documents of the fiscal storage not yet sent to the data operator (its command 39h):
// the count and, per receipt type, the count and the sum.
class Orbek50FnUnsentCountersReport : public FnUnsentCountersReport {
public:
    explicit Orbek50FnUnsentCountersReport(IOrbek50Device *device);

    static UnsentCounterRecord readCounters(const Utils::CmdBuf &data, int index);

protected:
    void readAll() override;

private:
    IOrbek50Device *m_device;
};

}
