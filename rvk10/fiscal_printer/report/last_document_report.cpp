#include "fiscal_printer/report/last_document_report.h"

#include "utils/bool_property.h"
#include "utils/integer_property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter {

void LastDocumentReport::recordOutputs(const DocumentLine &line, Utils::Properties &out)
{
    out.push_back(new Utils::StringProperty(LIBRVK_PARAM_TEXT, line.text));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_FONT, static_cast<std::uint32_t>(line.font)));
    out.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FONT_DOUBLE_WIDTH, line.doubleWidth));
    out.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FONT_DOUBLE_HEIGHT, line.doubleHeight));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_BRIGHTNESS, static_cast<std::uint32_t>(line.brightness)));
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_LINESPACING, static_cast<std::uint32_t>(line.linespacing)));
}

}
