#include "fiscal_printer/report/fn_unsent_counters_report.h"

#include "utils/double_property.h"
#include "utils/integer_property.h"

namespace Rvk10::FiscalPrinter {

void FnUnsentCountersReport::headerOutputs(Utils::Properties &out)
{
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPTS_COUNT, static_cast<std::uint32_t>(m_count)));
}

void FnUnsentCountersReport::recordOutputs(const UnsentCounterRecord &record, Utils::Properties &out)
{
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>(record.receiptType)));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPTS_COUNT, static_cast<std::uint32_t>(record.count)));
    out.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_RECEIPTS_SUM, record.sum.toDouble()));
}

}
