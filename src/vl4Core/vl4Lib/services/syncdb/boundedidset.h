#pragma once

#include <QByteArray>
#include <QHash>
#include <QQueue>

// A set of the most recent ids (message ids, record fingerprints) with a fixed
// capacity: when full, the oldest id is forgotten. Not thread-safe.
class BoundedIdSet
{
public:
    explicit BoundedIdSet(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

    bool contains(const QByteArray& id) const { return m_ids.contains(id); }
    // Adds the id; false when it was already there.
    bool insert(const QByteArray& id);
    void clear();
    int size() const { return int(m_ids.size()); }

private:
    int m_capacity;
    QHash<QByteArray, char> m_ids;
    QQueue<QByteArray> m_order;
};
