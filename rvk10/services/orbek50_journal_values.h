#pragma once

#include <cstdint>

#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The date and time of a journal record: hour, minute, a byte not used (seconds count as 0),
// year minus 2000, month (1-12), day.
struct TDateTime {
    unsigned char hour;
    unsigned char minute;
    unsigned char unused;
    unsigned char year;
    unsigned char month;
    unsigned char day;
};

// The fiscal values of the journal's fields. Money is kept in ten-thousandths: the value of
// the unit as a VLN when whole, else as an FVLN.
Utils::CmdBuf toBuffByDouble(std::uint64_t tenThousandths);
// The time read as UTC with seconds 0, as a VLN of the 32-bit Unix time.
Utils::CmdBuf toBuffByTime(const TDateTime &time);
// A quantity in millionths: the byte 6, then the VLN of the raw value.
Utils::CmdBuf toBuffByFVLN(std::uint64_t millionths);
// The VLN of an unsigned value: little-endian, trailing zero bytes dropped, at least one byte.
Utils::CmdBuf toBuffByVLN(std::uint64_t value);

template<typename T>
Utils::CmdBuf toBuffByInt(T value)
{
    Utils::CmdBuf bytes;
    for (unsigned i = 0; i < sizeof(T); ++i)
        bytes.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i)));
    return bytes;
}

}
