#include "PictureMemory.h"

#include "JsonWriter.h"

#include <cstdlib>

namespace {

constexpr long NO_PICTURE = 65535;

FiscalAnswer empty() { return FiscalAnswer::fields(std::vector<std::string>{}); }

} // namespace

bool PictureMemory::slotNumber(const Bytes& field, long& slot) const
{
    return Fields::number(field, slot, 0, static_cast<long>(slots.size()) - 1);
}

FiscalAnswer PictureMemory::load(const FieldList& f)
{
    long first = 0, margin = 0, width = 0, height = 0, slot = 0;
    if (f.size() < 5 || f.size() > 6 || !Fields::number(f[0], first, 0, 1) || !Fields::number(f[1], margin, 0, lineWidth) ||
        !Fields::number(f[2], width, 1, lineWidth) || !Fields::number(f[3], height, 1, MAX_PIXELS) ||
        (f.size() == 6 && !slotNumber(f[5], slot)) || slots.empty())
        return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    if (width * height > MAX_PIXELS) return FiscalAnswer::code(Result::NO_MEMORY);
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    if (f[4].empty() || f[4].size() % rowBytes != 0) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    if (first == 1) {
        Picture picture;
        picture.margin = margin;
        picture.width = width;
        picture.height = height;
        slots[static_cast<size_t>(slot)] = picture;
        loading = slot;
    } else if (loading != slot || !slots[static_cast<size_t>(slot)] || slots[static_cast<size_t>(slot)]->width != width ||
               slots[static_cast<size_t>(slot)]->height != height) {
        return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);  // a continuation of no picture being loaded
    }
    Picture& picture = *slots[static_cast<size_t>(slot)];
    if (picture.rows.size() + f[4].size() > rowBytes * static_cast<size_t>(height)) {
        slots[static_cast<size_t>(slot)].reset();
        loading = -1;
        return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);  // more rows than the picture's height
    }
    picture.rows.insert(picture.rows.end(), f[4].begin(), f[4].end());
    if (picture.complete()) loading = -1;
    return empty();
}

FiscalAnswer PictureMemory::remove(const FieldList& f)
{
    long slot = 0;
    if (f.size() != 1 || !slotNumber(f[0], slot)) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    slots[static_cast<size_t>(slot)].reset();
    if (loading == slot) loading = -1;
    return empty();
}

FiscalAnswer PictureMemory::read(const FieldList& f)
{
    long start = 0, slot = 0;
    if (f.size() == 1 && Fields::number(f[0], start, 1, 1))
        return FiscalAnswer::fields({std::to_string(stored() == 0 ? NO_PICTURE : stored())});
    if (f.size() != 2 || !Fields::number(f[0], start, 0, 1) || !slotNumber(f[1], slot))
        return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    auto& held = slots[static_cast<size_t>(slot)];
    const bool present = held && held->complete();
    if (start == 1) {
        if (!present) return FiscalAnswer::fields({std::to_string(NO_PICTURE), "0", "0"});
        held->readAt = 0;
        return FiscalAnswer::fields({std::to_string(held->margin), std::to_string(held->width), std::to_string(held->height)});
    }
    if (!present || held->readAt >= held->rows.size()) return FiscalAnswer::fields(std::vector<Bytes>{Bytes{}});
    const size_t rowBytes = held->rowBytes();
    const size_t take = std::min(held->rows.size() - held->readAt, CHUNK / rowBytes * rowBytes);
    Bytes chunk(held->rows.begin() + static_cast<long>(held->readAt), held->rows.begin() + static_cast<long>(held->readAt + take));
    held->readAt += take;
    return FiscalAnswer::fields(std::vector<Bytes>{chunk});
}

int PictureMemory::stored() const
{
    int n = 0;
    for (const auto& slot : slots) n += slot && slot->complete() ? 1 : 0;
    return n;
}

std::optional<std::string> PictureMemory::control(const std::vector<std::string>& w)
{
    if (w[0] == "picture-slots") {
        char* end = nullptr;
        const long n = w.size() == 2 ? std::strtol(w[1].c_str(), &end, 10) : -1;
        if (w.size() != 2 || w[1].empty() || *end || n < 0 || n > 64) return std::string("ERR usage: picture-slots 0..64");
        slots.resize(static_cast<size_t>(n));
        if (loading >= n) loading = -1;
        return std::string("OK");
    }
    if (w[0] != "pictures") return std::nullopt;
    JsonWriter json;
    json.beginArray();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        const Picture& p = *slots[i];
        int64_t black = 0;
        for (uint8_t b : p.rows) black += __builtin_popcount(b);
        json.beginObject().key("slot").value(static_cast<int64_t>(i)).key("margin").value(static_cast<int64_t>(p.margin));
        json.key("width").value(static_cast<int64_t>(p.width)).key("height").value(static_cast<int64_t>(p.height));
        json.key("rows").value(static_cast<int64_t>(p.rows.size() / p.rowBytes())).key("black").value(black);
        json.key("complete").value(p.complete()).key("hex").value(toHex(p.rows));
        json.endObject();
    }
    json.endArray();
    return "OK " + json.text();
}
