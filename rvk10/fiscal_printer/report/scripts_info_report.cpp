/*
 * Turns one script record into three output properties, its name, hash and embedded flag, appended
 * to out in that order after whatever it already holds.
 */
#include "fiscal_printer/report/scripts_info_report.h"

#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter {

void ScriptsInfoReport::recordOutputs(const ScriptInfo &record, Utils::Properties &out)
{
    out.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_NAME, record.name));
    out.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_SCRIPT_HASH, record.hash));
    out.push_back(new Utils::BoolProperty(LIBRVK_PARAM_SCRIPT_EMBEDDED, record.embedded));
}

}
