#pragma once

#include <memory>
#include <vector>

#include "scripting/receipt_item.h"

namespace Rvk10::Scripting {

// The buffered positions of a receipt, in the order they were added; merging folds equal
// positions into the first of them.
class ReceiptItems {
public:
    void add(ReceiptItem *item);
    void remove(unsigned index);
    unsigned count() const { return static_cast<unsigned>(m_items.size()); }
    ReceiptItem *get(unsigned index) const;
    void clear();
    // Merges every position (all) or only the marked ones.
    void merge(bool all);
    void mergeItems(unsigned index);

private:
    std::vector<std::unique_ptr<ReceiptItem>> m_items;
};

}
