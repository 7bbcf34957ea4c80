#pragma once

#include <cstddef>

namespace KktPrintingShared {

// The first row of a generated data table whose field equals the value; null
// when none does.
template <typename Row, std::size_t N, typename Field, typename Value>
const Row* findRow(const Row (&table)[N], Field Row::*field, const Value& value)
{
    for (const Row& row : table) {
        if (row.*field == value)
            return &row;
    }
    return nullptr;
}

} // namespace KktPrintingShared
