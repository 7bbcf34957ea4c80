#pragma once

#include "utils/properties.h"

namespace Rvk10::FiscalPrinter {

// A reading of records handed out one at a time through beginReadRecords, readNextRecord and
// endReadRecords.
class AbstractReport {
public:
    virtual ~AbstractReport() = default;
    virtual void beginReport(Utils::Properties &out) = 0;
    virtual void nextRecord(Utils::Properties &out) = 0;
    virtual void endReport() = 0;
};

}
