#pragma once

#include <cstddef>
#include <cstdint>

#include "fiscal_printer/report/counter_header.h"
#include "services/little_endian_reader.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// A counters answer of the fiscal storage: little-endian counts and 6-byte sums of
// hundredths. An answer shorter than its layout is error 5 (incorrect data from the device).
class FnCountersAnswer : public LittleEndianReader {
public:
    // The receipt types of the four blocks of every counters answer, in order.
    static constexpr int RECEIPT_TYPES[4] = {1, 2, 4, 5};

    explicit FnCountersAnswer(const Utils::CmdBuf &answer);

    // The answer of the counters command `command` for the counters type (none when below 0).
    static Utils::CmdBuf query(IOrbek50Device *device, unsigned char command, int countersType);

    Utils::Number money(std::size_t offset) const;
    // The shift (u16 at 0), the receipts count (at 2) and the corrections count at `corrections`.
    CounterHeader counterHeader(std::size_t corrections) const;
    int count(std::size_t offset) const { return static_cast<int>(u32(offset)); }
};

}
