#include "fiscal_printer/report/counter_header.h"

#include "librvk10_constants.h"
#include "utils/integer_property.h"

namespace Rvk10::FiscalPrinter {

void CounterHeader::append(Utils::Properties &out) const
{
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_NUMBER, static_cast<std::uint32_t>(shiftNumber)));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPTS_COUNT, static_cast<std::uint32_t>(receiptsCount)));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_CORRECTIONS_COUNT, static_cast<std::uint32_t>(correctionsCount)));
}

}
