#include "fiscal_printer/report/fn_receipts_count_report.h"

#include "utils/integer_property.h"

namespace Rvk10::FiscalPrinter {

void FnReceiptsCountReport::recordOutputs(const ReceiptsCountRecord &record, Utils::Properties &out)
{
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>(record.receiptType)));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPTS_COUNT, static_cast<std::uint32_t>(record.receiptsCount)));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_CORRECTIONS_COUNT, static_cast<std::uint32_t>(record.correctionsCount)));
}

}
