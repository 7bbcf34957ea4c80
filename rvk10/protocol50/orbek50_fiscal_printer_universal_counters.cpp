// The universal counters of the protocol 5.0 device: the layers written (only when they differ
// from the register's) and read, the state, the reset, and sums and quantities read from the
// counter memory, cached on request or read whole for each call.
#include "protocol50/orbek50_fiscal_printer.h"

#include <string>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_fn_answer.h"
#include "utils/array_property.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/logger.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace UniversalCounters {
namespace {

using Fields = Orbek50FiscalPrinter::Fields;
using Counters = Orbek50UniversalCounters;

Utils::CmdBuf maskBytes(std::uint32_t mask)
{
    return Utils::CmdBuf(std::vector<unsigned char>{
        static_cast<unsigned char>(mask & 0xFF), static_cast<unsigned char>((mask >> 8) & 0xFF),
        static_cast<unsigned char>((mask >> 16) & 0xFF), static_cast<unsigned char>((mask >> 24) & 0xFF)});
}

std::uint32_t decimalAt(const Fields &fields, std::size_t index)
{
    return index < fields.size() ? Orbek50FnAnswer::textNumber(fields, index) : 0;
}

void addInteger(Utils::Properties &output, int id, std::uint32_t value)
{
    output.push_back(new Utils::IntegerProperty(id, value));
}

}
}

void Orbek50FiscalPrinter::readUniversalCountersLayers(Orbek50UniversalCounters &counters)
{
    using namespace UniversalCounters;
    const Fields answer = queryFiscal('S', '3');
    for (std::size_t n = 0; n < 4; ++n) {
        Counters::Layer &layer = counters.layers[n];
        layer = Counters::Layer();
        layer.kind = Counters::kindOfTag(decimalAt(answer, 3 * n));
        if (layer.kind == LIBRVK_UCL_UNUSED)
            continue;
        layer.flags = decimalAt(answer, 3 * n + 1);
        if (3 * n + 2 < answer.size()) {
            const Utils::CmdBuf &mask = answer[3 * n + 2];
            for (std::size_t i = 0; i < 4 && i < mask.size(); ++i)
                layer.mask |= static_cast<std::uint32_t>(mask.constData()[i]) << (8 * i);
        }
    }
}

void Orbek50FiscalPrinter::readUniversalCountersState(Orbek50UniversalCounters &counters)
{
    using namespace UniversalCounters;
    const Fields answer = queryFiscal('S', '1');
    counters.state = {decimalAt(answer, 0), decimalAt(answer, 1), decimalAt(answer, 2), decimalAt(answer, 3)};
}

void Orbek50FiscalPrinter::readUniversalCountersMemory(Orbek50UniversalCounters &counters)
{
    counters.memory.clear();
    // Each piece moves the offset on; a piece shorter than asked is the last.
    for (std::size_t offset = 0;;) {
        Fields answer;
        try {
            answer = queryFiscal('S', '4', {Orbek50Fields::decimal(static_cast<long long>(offset)),
                                            Orbek50Fields::text("512")});
        } catch (const Utils::Exception &error) {
            // The register refuses an offset at or past the end of its memory.
            if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                return;
            throw;
        }
        if (answer.empty())
            throw Utils::Exception(LIBRVK_ERROR_UNIVERSAL_COUNTERS_FAULT, L"Отсутствуют данные универсальных счетчиков");
        counters.memory.append(answer[0]);
        offset += answer[0].size();
        if (answer[0].size() < 512)
            return;
    }
}

void Orbek50FiscalPrinter::writeUniversalCountersSettings(const Utils::Properties &input, Utils::Properties &,
                                                          const Utils::Properties &)
{
    using namespace UniversalCounters;
    Fields fields;
    for (int n = 0; n < 4; ++n) {
        const std::uint32_t kind = requiredInput(input, LIBRVK_PARAM_UC_LAYER_1 + 4 * n).asInteger();
        const std::string tag = std::to_string(Counters::tagOfKind(kind));
        fields.push_back(Orbek50Fields::text(tag));
        if (kind == LIBRVK_UCL_UNUSED) {
            fields.push_back(Orbek50Fields::text("0"));
            fields.push_back(maskBytes(0));
            continue;
        }
        fields.push_back(Orbek50Fields::text(std::to_string(requiredInput(input, LIBRVK_PARAM_UC_FLAGS_1 + 4 * n).asInteger())));
        const Utils::Property &mask = requiredInput(input, LIBRVK_PARAM_UC_MASK_1 + 4 * n);
        fields.push_back(mask.type() == Utils::Property::Integer || mask.type() == Utils::Property::Double
                             ? maskBytes(mask.asInteger())
                             : mask.asArray());
    }
    if (queryFiscal('S', '3') == fields)
        return;
    queryFiscal('S', '2', fields);
}

void Orbek50FiscalPrinter::readUniversalCountersSettings(const Utils::Properties &, Utils::Properties &output,
                                                         const Utils::Properties &)
{
    using namespace UniversalCounters;
    Counters counters;
    readUniversalCountersLayers(counters);
    for (int n = 0; n < 4; ++n) {
        const Counters::Layer &layer = counters.layers[static_cast<std::size_t>(n)];
        addInteger(output, LIBRVK_PARAM_UC_LAYER_1 + 4 * n, layer.kind);
        addInteger(output, LIBRVK_PARAM_UC_FLAGS_1 + 4 * n, layer.flags);
        output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_UC_MASK_1 + 4 * n, maskBytes(layer.mask)));
    }
}

void Orbek50FiscalPrinter::queryUniversalCountersState(const Utils::Properties &, Utils::Properties &output,
                                                       const Utils::Properties &)
{
    using namespace UniversalCounters;
    Counters counters;
    readUniversalCountersState(counters);
    addInteger(output, LIBRVK_PARAM_UC_VERSION, counters.state.version);
    addInteger(output, LIBRVK_PARAM_UC_AVAILABLE_MEMORY, counters.state.availableMemory);
    addInteger(output, LIBRVK_PARAM_UC_USED_MEMORY_BY_SUMS, counters.state.sumsMemory);
    addInteger(output, LIBRVK_PARAM_UC_USED_MEMORY_BY_QUANTITIES, counters.state.quantitiesMemory);
}

void Orbek50FiscalPrinter::resetUniversalCounters(const Utils::Properties &, Utils::Properties &,
                                                  const Utils::Properties &)
{
    queryFiscal('S', '5');
}

void Orbek50FiscalPrinter::cacheUniversalCounters(const Utils::Properties &, Utils::Properties &,
                                                  const Utils::Properties &)
{
    readUniversalCountersMemory(ucCache);
    readUniversalCountersState(ucCache);
    readUniversalCountersLayers(ucCache);
}

void Orbek50FiscalPrinter::clearUniversalCountersCache(const Utils::Properties &, Utils::Properties &,
                                                       const Utils::Properties &)
{
    ucCache.clear();
}

std::pair<Orbek50UniversalCounters, std::uint32_t> Orbek50FiscalPrinter::universalCounterCell(
    const Utils::Properties &input, bool quantities)
{
    std::array<std::uint32_t, 4> values{};
    for (int n = 0; n < 4; ++n) {
        const Utils::Property *value = optionalInput(input, LIBRVK_PARAM_UC_LAYER_VALUE_1 + 4 * n);
        values[static_cast<std::size_t>(n)] = value ? value->asInteger() : 0;
    }
    Orbek50UniversalCounters counters = ucCache;
    if (!counters.filled()) {
        readUniversalCountersMemory(counters);
        readUniversalCountersLayers(counters);
        readUniversalCountersState(counters);
    }
    const std::uint32_t cell = counters.cell(values, quantities);
    const std::uint64_t offset = quantities ? counters.state.sumsMemory + 4ull * cell : 8ull * cell;
    Logger::instance()->info(FiscalPrinter::TAG,
                             quantities ? L"Читаем количественный счетчик в ячейке %d" : L"Читаем суммовой счетчик в ячейке %d...",
                             static_cast<int>(cell));
    Logger::instance()->info(FiscalPrinter::TAG, L"Отступ - %d...", static_cast<int>(offset));
    return {counters, cell};
}

void Orbek50FiscalPrinter::readUniversalCounterSum(const Utils::Properties &input, Utils::Properties &output,
                                                   const Utils::Properties &)
{
    const auto [counters, cell] = universalCounterCell(input, false);
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_SUM, counters.sumAt(cell).toDouble()));
}

void Orbek50FiscalPrinter::readUniversalCounterQuantity(const Utils::Properties &input, Utils::Properties &output,
                                                        const Utils::Properties &)
{
    const auto [counters, cell] = universalCounterCell(input, true);
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_COUNT, counters.quantityAt(cell)));
}

}
