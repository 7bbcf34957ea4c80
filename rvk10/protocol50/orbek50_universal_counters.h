#pragma once

#include <array>
#include <cstdint>

#include "utils/cmdbuf.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The universal counters of a protocol 5.0 register: up to four layers, each an attribute of a
// position (receipt type, taxation, VAT rate, subject or method of calculation, a user
// parameter) with the values it counts (a mask of value bits) and what it counts (flags). The
// register keeps a sum cell and a quantity cell for every combination of enabled values; this
// class holds the state, the layers and the counter memory as read, and finds a combination's
// cell. Refused values are error 236 with the layer named.
class Orbek50UniversalCounters {
public:
    static constexpr std::uint32_t CALC_SUMS = 1;
    static constexpr std::uint32_t CALC_QUANTITIES = 2;
    static constexpr std::uint32_t CALC_SUMS_OTHERS = 4;
    static constexpr std::uint32_t CALC_QUANTITIES_OTHERS = 8;
    static constexpr std::uint32_t OTHERS = 0xFFFFFFFFu;
    static constexpr std::uint16_t UNKNOWN_LAYER = 0xFFFF;

    struct Layer {
        std::uint16_t kind = 0;   // LIBRVK_UCL_*, or UNKNOWN_LAYER
        std::uint32_t flags = 0;  // CALC_* bits
        std::uint32_t mask = 0;   // enabled value bits
    };
    struct State {
        std::uint32_t version = 0;
        std::uint32_t availableMemory = 0;
        std::uint32_t sumsMemory = 0;
        std::uint32_t quantitiesMemory = 0;
    };

    State state;
    std::array<Layer, 4> layers{};
    Utils::CmdBuf memory;

    bool filled() const { return !memory.empty(); }
    void clear() { *this = Orbek50UniversalCounters(); }

    // The register's tag of a layer kind (error 237 for a kind above 9), and back (UNKNOWN_LAYER
    // for a tag without a kind).
    static std::uint32_t tagOfKind(std::uint32_t kind);
    static std::uint16_t kindOfTag(std::uint32_t tag);
    // The value bit of a driver value on a layer of that kind.
    static int valueBit(std::uint16_t kind, std::uint32_t value);
    // The index of a value within layer n (0-based) for sums (quantities false) or quantities.
    std::uint32_t valueIndex(int n, std::uint32_t value, bool quantities) const;
    // The cell of four layer values (error 236 when all are 0).
    std::uint32_t cell(const std::array<std::uint32_t, 4> &values, bool quantities) const;
    // A sum cell (in millionths) as a number, and a quantity cell.
    Utils::Number sumAt(std::uint32_t cell) const;
    std::uint32_t quantityAt(std::uint32_t cell) const;
};

}
