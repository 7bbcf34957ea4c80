#pragma once

#include "fiscal_printer/report/list_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter {

// The answers of a raw device command (records type 11). The device's result code is handed
// out first and then raised as the library error it stands for.
class RunCommandReport : public ListReport<Utils::CmdBuf> {
public:
    RunCommandReport(int subsystem, int group, int command, const Utils::Properties &inParams);
    ~RunCommandReport() override;

    int subsystem() const { return m_subsystem; }
    int group() const { return m_group; }
    int command() const { return m_command; }
    const Utils::Properties &inParams() const { return m_inParams; }
    void setErrorCode(int code) { m_errorCode = code; }
    int errorCode() const { return m_errorCode; }

    void beginReport(Utils::Properties &out) override;

protected:
    virtual void throwError(int code) = 0;
    void recordOutputs(const Utils::CmdBuf &record, Utils::Properties &out) override;

private:
    int m_subsystem;
    int m_group;
    int m_command;
    Utils::Properties m_inParams;
    int m_errorCode = 0;
};

}
