/*
 * Keeps the hash and the queue in step; a repeated id is not queued again and keeps its original
 * age.
 */
#include "services/syncdb/boundedidset.h"

bool BoundedIdSet::insert(const QByteArray& id)
{
    if (m_ids.contains(id))
        return false;
    while (m_order.size() >= m_capacity)
        m_ids.remove(m_order.dequeue());
    m_ids.insert(id, 0);
    m_order.enqueue(id);
    return true;
}

void BoundedIdSet::clear()
{
    m_ids.clear();
    m_order.clear();
}
