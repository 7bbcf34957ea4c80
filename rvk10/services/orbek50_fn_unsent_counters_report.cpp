#include "services/orbek50_fn_unsent_counters_report.h"

#include "services/orbek50_fn_counters.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50FnUnsentCountersReport::Orbek50FnUnsentCountersReport(IOrbek50Device *device) : m_device(device) {}

UnsentCounterRecord Orbek50FnUnsentCountersReport::readCounters(const Utils::CmdBuf &data, int index)
{
    const FnCountersAnswer answer(data);
    const std::size_t at = 4 + 10 * static_cast<std::size_t>(index);
    return {FnCountersAnswer::RECEIPT_TYPES[index], answer.count(at), answer.money(at + 4)};
}

void Orbek50FnUnsentCountersReport::readAll()
{
    const Utils::CmdBuf data = FnCountersAnswer::query(m_device, 0x39, -1);
    const int count = FnCountersAnswer(data).count(0);
    std::vector<UnsentCounterRecord> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(readCounters(data, i));
    setCount(count);
    records() = list;
}

}
