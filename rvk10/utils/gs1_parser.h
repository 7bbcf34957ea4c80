#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Rvk10::Utils {

// Splits GS1 element strings (marking codes) into application identifiers and values.
class GS1Parser {
public:
    struct GS1TagDescription {
        std::uint32_t tag;
        std::int32_t length;
        bool variable;
        const char *pattern;
    };
    struct GS1Tag {
        std::uint32_t tag;
        std::string value;
        std::uint32_t position;
    };

    static const GS1TagDescription GS1Tags[];
    static const std::size_t GS1TagsCount;

    // Every element checked against the identifier table; error 405 at the first bad one.
    static std::vector<GS1Tag> parseTags(const std::string &code);
    // Any two-digit tag after a group separator, without a table or checks.
    static std::vector<GS1Tag> parseTagsMetro(const std::string &code);

    static const char GS = 0x1D;
};

}
