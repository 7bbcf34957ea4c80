#pragma once

#include "fiscal_printer/report/user_script_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The answer fields of a user script run on the register, one record each.
class Orbek50UserScriptReport : public UserScriptReport {
public:
    static constexpr int TIMEOUT_MS = 300000;

    Orbek50UserScriptReport(IOrbek50Device *device, const std::string &id, const Utils::CmdBuf &parameters);

protected:
    void readAll() override;

private:
    IOrbek50Device *m_device;
};

}
