#include "services/orbek50_user_script_report.h"

#include "services/orbek50_device.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50UserScriptReport::Orbek50UserScriptReport(IOrbek50Device *device, const std::string &id,
                                                 const Utils::CmdBuf &parameters)
    : UserScriptReport(id, parameters), m_device(device)
{
}

void Orbek50UserScriptReport::readAll()
{
    records() = m_device->runUserScript(id(), inParams(), TIMEOUT_MS);
}

}
