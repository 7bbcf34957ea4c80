#include "UniversalCounters.h"

#include "JsonWriter.h"

namespace {

constexpr uint32_t CALC_SUMS = 1, CALC_COUNTS = 2, SUMS_OTHERS = 4, COUNTS_OTHERS = 8;

int bitCount(uint32_t v) { return __builtin_popcount(v); }

int bitOfValue(int value, std::initializer_list<int> order)
{
    int bit = 0;
    for (int v : order) {
        if (v == value) return bit;
        ++bit;
    }
    return -1;  // not one of the layer's values: "others"
}

} // namespace

UniversalCounters::UniversalCounters()
{
    for (int n = 0; n < 4; ++n) {
        fields.push_back(Fields::bytes("0"));
        fields.push_back(Fields::bytes("0"));
        fields.push_back(Bytes(4, 0));
    }
}

size_t UniversalCounters::cells(Kind kind) const
{
    const uint32_t calc = kind == SUMS ? CALC_SUMS : CALC_COUNTS;
    size_t n = 1;
    bool any = false;
    for (const Layer& l : layers) {
        if (l.tag == 0 || !(l.flags & calc)) continue;
        any = true;
        n *= static_cast<size_t>(bitCount(l.mask) + ((l.flags & (SUMS_OTHERS | COUNTS_OTHERS)) ? 1 : 0));
    }
    return any ? n : 0;
}

std::optional<size_t> UniversalCounters::cell(Kind kind, const std::array<int, 4>& bits) const
{
    const uint32_t calc = kind == SUMS ? CALC_SUMS : CALC_COUNTS;
    const uint32_t others = kind == SUMS ? SUMS_OTHERS : COUNTS_OTHERS;
    size_t z = 0;
    for (size_t n = 0; n < 4; ++n) {
        const Layer& l = layers[n];
        const bool counts = l.tag != 0 && (l.flags & calc);
        const size_t size = static_cast<size_t>(bitCount(l.mask) + ((l.flags & (SUMS_OTHERS | COUNTS_OTHERS)) ? 1 : 0));
        size_t index = 0;
        if (counts) {
            const int k = bits[n];
            if (k >= 0 && k < 32 && (l.mask >> k) & 1) index = static_cast<size_t>(bitCount(l.mask & ((1u << k) - 1)));
            else if (l.flags & others) index = static_cast<size_t>(bitCount(l.mask));
            else return std::nullopt;
        }
        z = z * (counts ? size : 1) + index;
    }
    return z;
}

int UniversalCounters::bitOf(uint16_t tag, const FiscalDocument& doc, const ReceiptItem& item)
{
    switch (tag) {
    case 1054: return doc.code <= 4 ? doc.code - 1 : doc.code - 8;               // sell 0 ... buy return correction 7
    case 1055: return bitOfValue(doc.taxation, {1, 2, 4, 8, 16, 32});
    case 1199: return bitOfValue(item.taxCode, {1, 2, 3, 4, 5, 6});              // 20 %, 10 %, 20/120, 10/110, 0 %, none
    case 1212: return item.object >= 1 && item.object <= 32 ? item.object - 1 : -1;
    case 1214: return item.method >= 1 && item.method <= 32 ? item.method - 1 : -1;
    default: return -1;                                                          // user layers: not kept with positions
    }
}

void UniversalCounters::add(const FiscalDocument& doc)
{
    for (const ReceiptItem& item : doc.items) {
        if (!item.fiscal()) continue;
        std::array<int, 4> bits{};
        for (size_t n = 0; n < 4; ++n) bits[n] = bitOf(layers[n].tag, doc, item);
        if (auto z = cell(SUMS, bits); z && *z < sums.size()) sums[*z] += static_cast<uint64_t>(item.sum) * 10000;
        if (auto z = cell(COUNTS, bits); z && *z < counts.size()) counts[*z] += 1;
    }
}

Bytes UniversalCounters::memory() const
{
    Bytes out;
    for (uint64_t v : sums)
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (uint32_t v : counts)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

std::optional<FiscalAnswer> UniversalCounters::command(uint8_t c1, const FieldList& f)
{
    switch (c1) {
    case '1':
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        return FiscalAnswer::fields({"1", std::to_string(MEMORY), std::to_string(8 * sums.size()), std::to_string(4 * counts.size())});
    case '2': {
        if (f.size() != 12) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        std::array<Layer, 4> next{};
        for (size_t n = 0; n < 4; ++n) {
            long tag = 0, flags = 0;
            const Bytes& mask = f[3 * n + 2];
            if (!Fields::number(f[3 * n], tag, 0, 65535) || !Fields::number(f[3 * n + 1], flags, 0, 15) || mask.size() > 4)
                return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
            next[n].tag = static_cast<uint16_t>(tag);
            next[n].flags = static_cast<uint32_t>(flags);
            for (size_t i = 0; i < mask.size(); ++i) next[n].mask |= static_cast<uint32_t>(mask[i]) << (8 * i);
        }
        const std::array<Layer, 4> previous = layers;
        layers = next;
        if (8 * cells(SUMS) + 4 * cells(COUNTS) > MEMORY) {
            layers = previous;
            return FiscalAnswer::code(Result::NO_MEMORY);
        }
        fields = f;
        sums.assign(cells(SUMS), 0);      // a new layout starts from zero
        counts.assign(cells(COUNTS), 0);
        return FiscalAnswer::fields(std::vector<std::string>{});
    }
    case '3':
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        return FiscalAnswer::fields(fields);
    case '4': {
        long offset = 0, length = 0;
        if (f.size() != 2 || !Fields::number(f[0], offset, 0, static_cast<long>(MEMORY)) ||
            !Fields::number(f[1], length, 1, static_cast<long>(BLOCK)))
            return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        const Bytes all = memory();
        if (static_cast<size_t>(offset) >= all.size()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);  // past the end
        const size_t to = std::min(all.size(), static_cast<size_t>(offset + length));
        return FiscalAnswer::fields(std::vector<Bytes>{Bytes(all.begin() + offset, all.begin() + static_cast<long>(to))});
    }
    case '5':
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        sums.assign(sums.size(), 0);
        counts.assign(counts.size(), 0);
        return FiscalAnswer::fields(std::vector<std::string>{});
    default: return std::nullopt;
    }
}

std::optional<std::string> UniversalCounters::control(const std::vector<std::string>& w)
{
    if (w[0] != "counters") return std::nullopt;
    JsonWriter out;
    out.beginObject().key("layers").beginArray();
    for (const Layer& l : layers)
        out.beginObject().key("tag").value(static_cast<int>(l.tag)).key("flags").value(static_cast<int64_t>(l.flags))
            .key("mask").value(static_cast<int64_t>(l.mask)).endObject();
    out.endArray().key("sums").beginArray();
    for (uint64_t v : sums) out.value(static_cast<int64_t>(v));
    out.endArray().key("counts").beginArray();
    for (uint32_t v : counts) out.value(static_cast<int64_t>(v));
    out.endArray().endObject();
    return "OK " + out.text();
}
