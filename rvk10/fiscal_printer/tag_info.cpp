#include "fiscal_printer/tag_info.h"

#include <map>

#include "fiscal_printer/base_fiscal_printer.h"
#include "utils/bool_property.h"
#include "utils/integer_property.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter {

const TagInfo &TagInfo::find(int tag)
{
    static const std::map<int, const TagInfo *> rows = [] {
        std::map<int, const TagInfo *> map;
        for (std::size_t i = 0; i < TAGS_COUNT; ++i)
            map[TAGS[i].tag] = &TAGS[i];
        return map;
    }();
    const auto found = rows.find(tag);
    return found == rows.end() ? *rows.at(-1) : *found->second;
}

void BaseFiscalPrinter::tagInfo(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const TagInfo &row = TagInfo::find(static_cast<int>(requiredInput(input, LIBRVK_PARAM_TAG_NUMBER).asInteger()));
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_TAG_NAME, row.name));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_TAG_TYPE, static_cast<std::uint32_t>(row.type)));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_TAG_IS_COMPLEX, row.type == LIBRVK_TAG_TYPE_STLV));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_TAG_IS_REPEATABLE, row.repeatable));
}

}
