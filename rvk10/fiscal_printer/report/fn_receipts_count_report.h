#pragma once

#include "fiscal_printer/report/counter_header.h"
#include "fiscal_printer/report/list_report.h"

namespace Rvk10::FiscalPrinter {

// The counts of one receipt type.
struct ReceiptsCountRecord {
    int receiptType = 0;
    int receiptsCount = 0;
    int correctionsCount = 0;
};

// The quantity counters of the fiscal storage (records type 8).
class FnReceiptsCountReport : public ListReport<ReceiptsCountRecord> {
public:
    explicit FnReceiptsCountReport(int countersType) : m_countersType(countersType) {}
    int countersType() const { return m_countersType; }

protected:
    void headerOutputs(Utils::Properties &out) override { m_header.append(out); }
    void recordOutputs(const ReceiptsCountRecord &record, Utils::Properties &out) override;
    CounterHeader &header() { return m_header; }

private:
    int m_countersType;
    CounterHeader m_header;
};

}
