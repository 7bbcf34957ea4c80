// The register's universal counters: sums and counts of sold positions kept
// in cells, one cell for every combination of the enabled values of up to four
// layers (a layer is a position's or receipt's attribute: operation type 1054,
// taxation 1055, VAT rate 1199, payment object 1212, payment method 1214).
// Layer n's values take the cell index of the number of mask bits enabled
// below the value's bit; "others" (flag 4 for sums, 8 for counts) follow them.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"
#include "FiscalDocument.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class UniversalCounters {
public:
    using FieldList = std::vector<Bytes>;
    static constexpr size_t MEMORY = 65536;   // bytes for the cells of both kinds
    static constexpr size_t BLOCK = 512;      // the largest piece one read answers

    UniversalCounters();

    // 53h 31h state, 53h 32h write the layers, 53h 33h read them, 53h 34h read the memory, 53h 35h reset.
    std::optional<FiscalAnswer> command(uint8_t c1, const FieldList& f);
    // A receipt closed in the storage: its positions counted.
    void add(const FiscalDocument& doc);

    // counters; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);

private:
    struct Layer {
        uint16_t tag = 0;
        uint32_t flags = 0;
        uint32_t mask = 0;
    };
    enum Kind { SUMS = 0, COUNTS = 1 };

    // Cells of a kind under the layers (0 when no layer keeps that kind).
    size_t cells(Kind kind) const;
    // The cell of a position, or nothing when a layer does not count it.
    std::optional<size_t> cell(Kind kind, const std::array<int, 4>& bits) const;
    static int bitOf(uint16_t tag, const FiscalDocument& doc, const ReceiptItem& item);
    Bytes memory() const;

    FieldList fields;                  // the 12 fields as written
    std::array<Layer, 4> layers{};
    std::vector<uint64_t> sums;        // millionths of the currency
    std::vector<uint32_t> counts;
};
