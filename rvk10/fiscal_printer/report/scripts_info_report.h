#pragma once

#include <string>

#include "fiscal_printer/report/list_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter {

// One script loaded in the register.
struct ScriptInfo {
    std::wstring name;
    Utils::CmdBuf hash;
    bool embedded = false;
};

// The scripts loaded in the register (records type 12).
class ScriptsInfoReport : public ListReport<ScriptInfo> {
protected:
    void recordOutputs(const ScriptInfo &record, Utils::Properties &out) override;
};

}
