#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <functional>

namespace Kkt {

class IDevice;

// The register drivers built into the program, by the type key of the "kkt"
// row ("orbek", "kassatka", "mitsu", "rr_electro"). Each driver registers its
// creator once at start; the register list builds devices through it.
class DriverRegistry
{
public:
    using Creator = std::function<IDevice*(const QJsonObject& settings)>;

    static DriverRegistry& instance();

    // A later registration under the same type replaces the earlier one.
    void add(const QString& type, Creator creator);
    void remove(const QString& type);
    bool contains(const QString& type) const;
    // A new device without parent, or null when no driver has the type
    // (compared exactly).
    IDevice* create(const QString& type, const QJsonObject& settings) const;

private:
    DriverRegistry() = default;

    mutable QMutex m_lock;
    QHash<QString, Creator> m_creators;
};

} // namespace Kkt
