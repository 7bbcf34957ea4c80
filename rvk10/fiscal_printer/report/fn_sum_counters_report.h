#pragma once

#include "fiscal_printer/report/counter_header.h"
#include "fiscal_printer/report/list_report.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter {

// The sums of one receipt type in the fiscal storage's counters.
struct SumCounterRecord {
    int receiptType = 0;
    int receiptsCount = 0;
    Utils::Number receiptsSum;
    Utils::Number cash;
    Utils::Number electronically;
    Utils::Number prepaid;
    Utils::Number credit;
    Utils::Number other;
    Utils::Number vat20;
    Utils::Number vat10;
    Utils::Number vat0;
    Utils::Number noVat;
    Utils::Number vat120;
    Utils::Number vat110;
    int correctionsCount = 0;
    Utils::Number correctionsSum;
};

// The sum counters of the fiscal storage (records type 7).
class FnSumCountersReport : public ListReport<SumCounterRecord> {
public:
    explicit FnSumCountersReport(int countersType) : m_countersType(countersType) {}
    int countersType() const { return m_countersType; }

protected:
    void headerOutputs(Utils::Properties &out) override { m_header.append(out); }
    void recordOutputs(const SumCounterRecord &record, Utils::Properties &out) override;
    CounterHeader &header() { return m_header; }

private:
    int m_countersType;
    CounterHeader m_header;
};

}
