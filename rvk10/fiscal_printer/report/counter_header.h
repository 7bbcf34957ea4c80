#pragma once

#include "utils/properties.h"

namespace Rvk10::FiscalPrinter {

// The header of the counters readers: shift number, receipts count and corrections count,
// handed out when the reading begins.
struct CounterHeader {
    int shiftNumber = 0;
    int receiptsCount = 0;
    int correctionsCount = 0;

    void append(Utils::Properties &out) const;
};

}
