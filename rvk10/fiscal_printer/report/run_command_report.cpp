#include "fiscal_printer/report/run_command_report.h"

#include "utils/command_result_property.h"
#include "utils/integer_property.h"

namespace Rvk10::FiscalPrinter {

RunCommandReport::RunCommandReport(int subsystem, int group, int command, const Utils::Properties &inParams)
    : m_subsystem(subsystem), m_group(group), m_command(command)
{
    m_inParams = inParams;
}

RunCommandReport::~RunCommandReport()
{
    m_inParams.reset();
}

void RunCommandReport::beginReport(Utils::Properties &out)
{
    ListReport::beginReport(out);
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_ERROR_CODE, static_cast<std::uint32_t>(m_errorCode)));
    throwError(m_errorCode);
}

void RunCommandReport::recordOutputs(const Utils::CmdBuf &record, Utils::Properties &out)
{
    out.push_back(new Utils::CommandResultProperty(LIBRVK_PARAM_ANSWER_BUFFER, record));
}

}
