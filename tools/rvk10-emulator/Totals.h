// Counters and sums of closed receipts by counter group (1-4 the receipt
// types, 8 the cancelled receipts, 9-12 the corrections): documents, payments
// by type, taxes by device tax code; departments by receipt code.
#pragma once

#include "FiscalDocument.h"

#include <cstdint>
#include <map>

struct Totals {
    using Sums = std::map<int, std::map<int, int64_t>>;

    std::map<int, int64_t> count;   // counter group -> documents
    Sums paid;                      // counter group -> payment type -> sum (cash less change)
    Sums taxes;                     // counter group -> device tax code -> sum
    Sums departments;               // receipt code 0..3 -> department code -> sum

    // A receipt closed in the storage counts in its group.
    void add(int group, const FiscalDocument& doc)
    {
        count[group] += 1;
        for (const auto& p : doc.payments) paid[group][p.type] += p.sum;
        paid[group][0] -= doc.change();
        for (const auto& [code, sum] : doc.taxSums()) taxes[group][code] += sum;
    }
    // One sum by group and type, 0 when nothing was counted.
    static int64_t sum(const Sums& sums, int group, int type)
    {
        auto inGroup = sums.find(group);
        if (inGroup == sums.end()) return 0;
        auto found = inGroup->second.find(type);
        return found == inGroup->second.end() ? 0 : found->second;
    }
    int64_t documents(int group) const
    {
        auto found = count.find(group);
        return found == count.end() ? 0 : found->second;
    }
};
