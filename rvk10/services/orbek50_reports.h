#pragma once

#include "fiscal_printer/report/abstract_report.h"
#include "utils/properties.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The record readers of a protocol 5.0 device by LIBRVK_PARAM_RECORDS_TYPE.
class Orbek50Reports {
public:
    // A new reader (owned by the caller) built from the inputs of beginReadRecords, or null
    // for a record type the device's own readers do not serve. A missing required input is
    // error 8 naming it.
    static AbstractReport *create(IOrbek50Device *device, const Utils::Properties &input);
};

}
