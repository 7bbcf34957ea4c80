// The register's picture memory: numbered slots that hold pictures loaded by
// the host (packed bit lines, eight pixels to a byte, the leftmost in the high
// bit), read back in chunks, deleted, and counted by probing the slot numbers.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"

#include <optional>
#include <string>
#include <vector>

class PictureMemory {
public:
    using FieldList = std::vector<Bytes>;
    static constexpr long MAX_PIXELS = 262144;   // width x height of one picture
    static constexpr size_t CHUNK = 800;         // bytes of whole rows a read answers at most

    explicit PictureMemory(long lineWidth) : lineWidth(lineWidth), slots(8) {}

    // 43h 31h load, 43h 32h delete, 43h 33h read ("1", n) / read on ("0", n) /
    // whether any picture is stored ("1" alone: 65535 for none, else their number).
    FiscalAnswer load(const FieldList& f);
    FiscalAnswer remove(const FieldList& f);
    FiscalAnswer read(const FieldList& f);
    // Pictures held (complete ones).
    int stored() const;

    // pictures, picture-slots N; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);

private:
    struct Picture {
        long margin = 0, width = 0, height = 0;
        Bytes rows;          // the rows loaded so far
        size_t readAt = 0;   // where the next read-on chunk starts
        size_t rowBytes() const { return static_cast<size_t>((width + 7) / 8); }
        bool complete() const { return rows.size() == rowBytes() * static_cast<size_t>(height); }
    };

    bool slotNumber(const Bytes& field, long& slot) const;

    long lineWidth;
    std::vector<std::optional<Picture>> slots;
    long loading = -1;      // the slot whose picture is being loaded (-1: none)
};
