// The receipt templates a register may carry (a JSON text that describes its
// extra registers, tags and settings): their name and hash (51h 31h) and the
// text read in blocks (51h 33h offset, size). Without templates the answer
// table answers both commands.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"

#include <optional>
#include <string>
#include <vector>

class Templates {
public:
    using FieldList = std::vector<Bytes>;
    static constexpr long BLOCK = 1024;          // the largest block one read answers

    std::optional<FiscalAnswer> command(uint8_t c1, const FieldList& f) const;

    // template FILE (the text from that file) | template off; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);

private:
    std::optional<Bytes> text;
};
