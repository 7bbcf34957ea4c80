#include "fiscal_printer/report/fn_sum_counters_report.h"

#include "utils/double_property.h"
#include "utils/integer_property.h"

namespace Rvk10::FiscalPrinter {

void FnSumCountersReport::recordOutputs(const SumCounterRecord &record, Utils::Properties &out)
{
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>(record.receiptType)));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPTS_COUNT, static_cast<std::uint32_t>(record.receiptsCount)));
    const std::pair<int, const Utils::Number *> sums[] = {
        {LIBRVK_PARAM_RECEIPTS_SUM, &record.receiptsSum},
        {LIBRVK_PARAM_PAYMENTS_SUM_CASH, &record.cash},
        {LIBRVK_PARAM_PAYMENTS_SUM_ELECTRONICALLY, &record.electronically},
        {LIBRVK_PARAM_PAYMENTS_SUM_PREPAID, &record.prepaid},
        {LIBRVK_PARAM_PAYMENTS_SUM_CREDIT, &record.credit},
        {LIBRVK_PARAM_PAYMENTS_SUM_OTHER, &record.other},
        {LIBRVK_PARAM_TAXES_SUM_VAT20, &record.vat20},
        {LIBRVK_PARAM_TAXES_SUM_VAT10, &record.vat10},
        {LIBRVK_PARAM_TAXES_SUM_VAT0, &record.vat0},
        {LIBRVK_PARAM_TAXES_SUM_NO, &record.noVat},
        {LIBRVK_PARAM_TAXES_SUM_VAT120, &record.vat120},
        {LIBRVK_PARAM_TAXES_SUM_VAT110, &record.vat110},
    };
    for (const auto &[id, sum] : sums)
        out.push_back(new Utils::DoubleProperty(id, sum->toDouble()));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_CORRECTIONS_COUNT, static_cast<std::uint32_t>(record.correctionsCount)));
    out.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_CORRECTIONS_SUM, record.correctionsSum.toDouble()));
}

}
