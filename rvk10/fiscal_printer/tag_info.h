#pragma once

#include <cstddef>

namespace Rvk10::FiscalPrinter {

// One row of the fiscal tag dictionary (rows generated from rvk10/data/tags.tsv): the tag,
// its name, its attribute type (LIBRVK_TAG_TYPE_) and whether it may repeat.
struct TagInfo {
    int tag;
    const wchar_t *name;
    int type;
    bool repeatable;

    static const TagInfo TAGS[];
    static const std::size_t TAGS_COUNT;

    // The row of a tag, or the fallback row (tag -1) for a tag the dictionary lacks.
    static const TagInfo &find(int tag);
};

}
