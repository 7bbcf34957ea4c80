#include "services/orbek50_fn_quantity_counters_report.h"

#include "services/orbek50_fn_counters.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50FnQuantityCountersReport::Orbek50FnQuantityCountersReport(IOrbek50Device *device, int countersType)
    : FnReceiptsCountReport(countersType), m_device(device)
{
}

std::pair<int, int> Orbek50FnQuantityCountersReport::readCounters(const Utils::CmdBuf &data, int index)
{
    const FnCountersAnswer answer(data);
    const std::size_t at = 4 * static_cast<std::size_t>(index);
    return {answer.count(6 + at), answer.count(26 + at)};
}

void Orbek50FnQuantityCountersReport::readAll()
{
    const Utils::CmdBuf data = FnCountersAnswer::query(m_device, 0x37, countersType());
    const CounterHeader fields = FnCountersAnswer(data).counterHeader(22);
    std::vector<ReceiptsCountRecord> list;
    for (int i = 0; i < 4; ++i) {
        const auto [receipts, corrections] = readCounters(data, i);
        list.push_back({FnCountersAnswer::RECEIPT_TYPES[i], receipts, corrections});
    }
    header() = fields;
    records() = list;
}

}
