/*
 * Keeps two tables behind one mutex, creators by type text and family entries by number. Lookups
 * return copies, so a later add or remove cannot change what a caller already holds. The mutex is
 * not recursive, so no method calls another one while it holds the lock.
 */
#include "devices/kkt/driverregistry.h"

#include <QMutexLocker>

namespace Kkt {

DriverRegistry& DriverRegistry::instance()
{
    static DriverRegistry registry;
    return registry;
}

void DriverRegistry::add(const QString& type, Creator creator)
{
    QMutexLocker locker(&m_lock);
    m_creators.insert(type, std::move(creator));
}

void DriverRegistry::remove(const QString& type)
{
    QMutexLocker locker(&m_lock);
    m_creators.remove(type);
}

bool DriverRegistry::contains(const QString& type) const
{
    QMutexLocker locker(&m_lock);
    return m_creators.contains(type);
}

IDevice* DriverRegistry::create(const QString& type, const QJsonObject& settings) const
{
    Creator creator;
    {
        // Only the copy is made under the lock. The creator runs after its release, so it may use
        // the registry itself without a deadlock.
        QMutexLocker locker(&m_lock);
        creator = m_creators.value(type);
    }
    return creator ? creator(settings) : nullptr;
}

bool DriverRegistry::addFamily(const FamilyEntry& entry)
{
    if (!entry.isWhole())
        return false;
    QMutexLocker locker(&m_lock);
    // Overwrites an existing entry, which insert() would leave in place.
    m_families.insert_or_assign(numberOf(entry.family), entry);
    return true;
}

void DriverRegistry::removeFamily(Family family)
{
    QMutexLocker locker(&m_lock);
    m_families.erase(numberOf(family));
}

std::optional<FamilyEntry> DriverRegistry::family(int number) const
{
    QMutexLocker locker(&m_lock);
    const auto found = m_families.find(number);
    if (found == m_families.end())
        return std::nullopt;
    return found->second;
}

QList<FamilyEntry> DriverRegistry::families() const
{
    QMutexLocker locker(&m_lock);
    QList<FamilyEntry> entries;
    for (const auto& [number, entry] : m_families)
        entries.append(entry);
    return entries;
}

} // namespace Kkt
