#pragma once

#include "fiscal_printer/report/run_command_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// A raw command on the channel of a subsystem: each input parameter becomes one field, the
// answer fields are the records, the device's result code is handed out and then raised.
class Orbek50RunCommandReport : public RunCommandReport {
public:
    // Keeps copies of `inParams` (the command's fields, as parameters).
    Orbek50RunCommandReport(IOrbek50Device *device, int subsystem, int group, int command,
                            const Utils::Properties &inParams, int timeout, bool noAnswer);

    // The field of one parameter; false for a parameter kind that gives none.
    static bool fieldOf(const Utils::Property &parameter, Utils::CmdBuf &field);

protected:
    void readAll() override;
    void throwError(int code) override;

private:
    IOrbek50Device *m_device;
    int m_timeout;
    bool m_noAnswer;
};

}
