#include "fiscal_printer/report/document_tlvs_report.h"

#include "utils/integer_property.h"

namespace Rvk10::FiscalPrinter {

void DocumentTLVSReport::headerOutputs(Utils::Properties &out)
{
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_FN_DOCUMENT_TYPE, static_cast<std::uint32_t>(documentType())));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_COUNT, static_cast<std::uint32_t>(documentSize())));
}

}
