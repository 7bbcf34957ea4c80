/*
 * Wraps each output record of a script in a single script-result property, without interpreting
 * its bytes here.
 */
#include "fiscal_printer/report/user_script_report.h"

#include "utils/script_result_property.h"

namespace Rvk10::FiscalPrinter {

void UserScriptReport::recordOutputs(const Utils::CmdBuf &record, Utils::Properties &out)
{
    out.push_back(new Utils::ScriptResultProperty(LIBRVK_PARAM_USER_SCRIPT_PARAMETER, record));
}

}
