#pragma once

#include "fiscal_printer/report/list_report.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter {

// A reader of fiscal attributes: each record is a TLV handed out with its dictionary name,
// type and flags.
class TlvListReport : public ListReport<Utils::TLV> {
protected:
    void recordOutputs(const Utils::TLV &tlv, Utils::Properties &out) override;
};

}
