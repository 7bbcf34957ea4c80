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
        QMutexLocker locker(&m_lock);
        creator = m_creators.value(type);
    }
    return creator ? creator(settings) : nullptr;
}

} // namespace Kkt
