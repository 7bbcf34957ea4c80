#pragma once

#include "fiscal_printer/report/tlv_list_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter {

// The nested attributes of a structured attribute value (records type 6); needs no device.
class ComplexAttributeReport : public TlvListReport {
public:
    explicit ComplexAttributeReport(const Utils::CmdBuf &bytes) : m_bytes(bytes) {}

protected:
    void readAll() override { records() = Utils::TLV::decode(m_bytes); }

private:
    Utils::CmdBuf m_bytes;
};

}
