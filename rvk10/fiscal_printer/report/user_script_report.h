/*
 * Keeps a script's id and input parameters beside the list of its output records, so that code
 * holding the report can read them back, while recordOutputs turns each record into properties.
 */
#pragma once

#include <string>

#include "fiscal_printer/report/list_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter {

// The output of a user script of the register (records type 2).
class UserScriptReport : public ListReport<Utils::CmdBuf> {
public:
    UserScriptReport(const std::string &id, const Utils::CmdBuf &inParams) : m_id(id), m_inParams(inParams) {}
    const std::string &id() const { return m_id; }
    const Utils::CmdBuf &inParams() const { return m_inParams; }

protected:
    void recordOutputs(const Utils::CmdBuf &record, Utils::Properties &out) override;

private:
    std::string m_id;
    Utils::CmdBuf m_inParams;
};

}
