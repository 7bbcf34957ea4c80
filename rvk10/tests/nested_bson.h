// A BSON document with containers nested one inside the other, as deep as a test asks: what a
// hostile or broken peer may send to make a recursive check overflow the stack.
#pragma once

#include <bson/bson.h>
#include <cstddef>
#include <cstdint>
#include <vector>

// A document with `depth` containers one inside the other: documents or arrays under the key
// "0", or code with a scope whose scope holds the next.
inline std::vector<std::uint8_t> nestedBson(int depth, std::uint8_t type)
{
    const std::size_t scope = type == BSON_TYPE_CODEWSCOPE ? 4 + 6 : 0;
    // The sizes of the levels from the innermost (an empty document) out.
    std::vector<std::size_t> sizes{5};
    for (int i = 0; i < depth; ++i)
        sizes.push_back(4 + 3 + scope + sizes.back() + 1);
    std::vector<std::uint8_t> bytes;
    const auto le32 = [&bytes](std::size_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    for (int i = depth; i > 0; --i) {
        le32(sizes[static_cast<std::size_t>(i)]);
        bytes.insert(bytes.end(), {type, '0', 0});
        if (scope) {
            le32(scope + sizes[static_cast<std::size_t>(i) - 1]);
            bytes.insert(bytes.end(), {2, 0, 0, 0, 'x', 0});
        }
    }
    bytes.insert(bytes.end(), {5, 0, 0, 0, 0});
    bytes.insert(bytes.end(), static_cast<std::size_t>(depth), 0);
    return bytes;
}
