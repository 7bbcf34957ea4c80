#pragma once

#include <string>

#include "fiscal_printer/receipt/item.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Receipt {

// A call of a script stored in the register.
class ItemScript : public Item {
public:
    ItemScript(const std::string &id, const Utils::CmdBuf &params) : Item(Script), m_id(id), m_params(params) {}

    const std::string &id() const { return m_id; }
    const Utils::CmdBuf &params() const { return m_params; }

private:
    std::string m_id;
    Utils::CmdBuf m_params;
};

}
