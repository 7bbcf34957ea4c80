#include "services/orbek50_fn_sum_counters_report.h"

#include "services/orbek50_fn_counters.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50FnSumCountersReport::Orbek50FnSumCountersReport(IOrbek50Device *device, int countersType)
    : FnSumCountersReport(countersType), m_device(device)
{
}

SumCounterRecord Orbek50FnSumCountersReport::readCounters(const Utils::CmdBuf &data, int index)
{
    const FnCountersAnswer answer(data);
    const std::size_t block = 6 + 76 * static_cast<std::size_t>(index);
    SumCounterRecord record;
    record.receiptType = FnCountersAnswer::RECEIPT_TYPES[index];
    record.receiptsCount = answer.count(block);
    Utils::Number *sums[] = {&record.receiptsSum, &record.cash,  &record.electronically, &record.prepaid,
                             &record.credit,      &record.other, &record.vat20,          &record.vat10,
                             &record.vat0,        &record.noVat, &record.vat120,         &record.vat110};
    for (std::size_t i = 0; i < 12; ++i)
        *sums[i] = answer.money(block + 4 + 6 * i);
    const std::size_t corrections = 314 + 10 * static_cast<std::size_t>(index);
    record.correctionsCount = answer.count(corrections);
    record.correctionsSum = answer.money(corrections + 4);
    return record;
}

void Orbek50FnSumCountersReport::readAll()
{
    const Utils::CmdBuf data = FnCountersAnswer::query(m_device, 0x36, countersType());
    const CounterHeader fields = FnCountersAnswer(data).counterHeader(310);
    std::vector<SumCounterRecord> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(readCounters(data, i));
    header() = fields;
    records() = list;
}

}
