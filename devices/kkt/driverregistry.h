#pragma once

#include "devices/kkt/familyentry.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace Kkt {

class IDevice;

// The register drivers built into the program, by the type key of the "kkt"
// row ("orbek", "kassatka", "mitsu", "rr_electro"). Each driver registers its
// creator once at start; the register list builds devices through it. Each
// maker also registers its register family's entry (FamilyEntry), by which
// the fiscal register service reads the answers and checks the task bodies
// of the family's registers.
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

    // A later entry of the same family replaces the earlier one; an entry
    // that is not whole is refused (false).
    bool addFamily(const FamilyEntry& entry);
    void removeFamily(Family family);
    // The entry of the family with the stored number; none when no maker
    // registered one.
    std::optional<FamilyEntry> family(int number) const;
    // Every registered entry, by number.
    QList<FamilyEntry> families() const;

private:
    DriverRegistry() = default;

    mutable QMutex m_lock;
    QHash<QString, Creator> m_creators;
    std::map<int, FamilyEntry> m_families;
};

} // namespace Kkt
