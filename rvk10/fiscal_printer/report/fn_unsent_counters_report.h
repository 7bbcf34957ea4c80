#pragma once

#include "fiscal_printer/report/list_report.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter {

// The unsent documents of one receipt type.
struct UnsentCounterRecord {
    int receiptType = 0;
    int count = 0;
    Utils::Number sum;
};

// The counters of the documents not yet sent to the fiscal data operator (records type 9).
class FnUnsentCountersReport : public ListReport<UnsentCounterRecord> {
protected:
    void headerOutputs(Utils::Properties &out) override;
    void recordOutputs(const UnsentCounterRecord &record, Utils::Properties &out) override;
    void setCount(int count) { m_count = count; }

private:
    int m_count = 0;
};

}
