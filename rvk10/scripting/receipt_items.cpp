#include "scripting/receipt_items.h"

namespace Rvk10::Scripting {

void ReceiptItems::add(ReceiptItem *item)
{
    m_items.emplace_back(item);
}

void ReceiptItems::remove(unsigned index)
{
    if (index < m_items.size())
        m_items.erase(m_items.begin() + index);
}

ReceiptItem *ReceiptItems::get(unsigned index) const
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

void ReceiptItems::clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

void ReceiptItems::mergeItems(unsigned index)
{
    ReceiptItem *first = get(index);
    if (!first)
        return;
    for (unsigned other = index + 1; other < count();) {
        if (*first == *m_items[other]) {
            *first += *m_items[other];
            remove(other);
        } else {
            ++other;
        }
    }
}

void ReceiptItems::merge(bool all)
{
    if (count() > 1)
        for (unsigned index = 0; index + 1 < count(); ++index)
            if (all || m_items[index]->isKMItem())
                mergeItems(index);
    for (const std::unique_ptr<ReceiptItem> &item : m_items)
        item->makeMarkingPrintForm();
}

}
