#pragma once

#include <utility>

#include "fiscal_printer/report/fn_receipts_count_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The receipt counts of the fiscal storage (its command 37h) per receipt type.
class Orbek50FnQuantityCountersReport : public FnReceiptsCountReport {
public:
    Orbek50FnQuantityCountersReport(IOrbek50Device *device, int countersType);

    // The receipts and corrections count of the receipt type at `index`.
    static std::pair<int, int> readCounters(const Utils::CmdBuf &data, int index);

protected:
    void readAll() override;

private:
    IOrbek50Device *m_device;
};

}
