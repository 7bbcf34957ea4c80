#include "services/orbek50_fn_counters.h"

#include "librvk10_constants.h"
#include "services/orbek50_device.h"

namespace Rvk10::FiscalPrinter::Orbek {

FnCountersAnswer::FnCountersAnswer(const Utils::CmdBuf &answer)
    : LittleEndianReader(answer.constData(), answer.size(), LIBRVK_ERROR_INCORRECT_DATA)
{
}

Utils::CmdBuf FnCountersAnswer::query(IOrbek50Device *device, unsigned char command, int countersType)
{
    const unsigned char type = static_cast<unsigned char>(countersType);
    return device->runFNCommand(command, countersType < 0 ? Utils::CmdBuf() : Utils::CmdBuf(&type, 1), -1);
}

CounterHeader FnCountersAnswer::counterHeader(std::size_t corrections) const
{
    CounterHeader header;
    header.shiftNumber = u16(0);
    header.receiptsCount = count(2);
    header.correctionsCount = count(corrections);
    return header;
}

Utils::Number FnCountersAnswer::money(std::size_t offset) const
{
    return Utils::Number(static_cast<unsigned long long>(value(offset, 6))) / Utils::Number(100);
}

}
