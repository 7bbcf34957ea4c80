/*
 * Expands one TLV into its number and value plus the name, type and flags that the tag dictionary
 * holds for that number. The dictionary row, not the TLV itself, decides which property class
 * carries the value.
 */
#include "fiscal_printer/report/tlv_list_report.h"

#include "fiscal_printer/tag_info.h"
#include "utils/bool_property.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/string_property.h"
#include "utils/vln_property.h"

namespace Rvk10::FiscalPrinter {

void TlvListReport::recordOutputs(const Utils::TLV &tlv, Utils::Properties &out)
{
    const TagInfo &row = TagInfo::find(tlv.tag());
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_TAG_NUMBER, tlv.tag()));
    // Every type but VLN takes the array form, STLV included, so a tag marked complex below hands
    // out its content undivided.
    if (row.type == LIBRVK_TAG_TYPE_VLN)
        out.push_back(new Utils::VLNProperty(LIBRVK_PARAM_TAG_VALUE, tlv.value()));
    else
        out.push_back(new Utils::FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, tlv.value()));
    out.push_back(new Utils::StringProperty(LIBRVK_PARAM_TAG_NAME, row.name));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_TAG_TYPE, static_cast<std::uint32_t>(row.type)));
    out.push_back(new Utils::BoolProperty(LIBRVK_PARAM_TAG_IS_COMPLEX, row.type == LIBRVK_TAG_TYPE_STLV));
    out.push_back(new Utils::BoolProperty(LIBRVK_PARAM_TAG_IS_REPEATABLE, row.repeatable));
}

}
