#pragma once

#include "devices/shared/amenu.h"
#include "devices/shared/eusefultypes.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

namespace Kkt {

// What every register family's settings tree shares: the sub-menu of the
// family's "type" option into which its items go (owned by the settings
// model), the family's defaults (item values: option titles for option
// items), and the serial port choices of its port item.
class FamilySettingsTree
{
public:
    void setRoot(KktPrintingShared::AMenu* menu) { m_root = menu; }
    KktPrintingShared::AMenu* root() const { return m_root; }

    // Resets the family to its defaults; items without a default keep their
    // values.
    void load();
    // Replaces the options of the port item with the port names (title and
    // value both the name) and selects the first, or "" when there is none.
    void setComPorts(const QStringList& ports);

    const QHash<QString, QVariant>& defaults() const { return m_defaults; }

protected:
    explicit FamilySettingsTree(const QString& portKey) : m_portKey(portKey) {}
    ~FamilySettingsTree() = default;

    // The item with the key anywhere in the family's tree; null when none.
    KktPrintingShared::AMenuItem* item(const QString& key) const;
    // The options "Часовая зона UTC+2" ... "Часовая зона UTC+12", whose values
    // are 1 ... 11 (the zone UTC+n has the value n - 1).
    static void addUtcZoneOptions(KktPrintingShared::AMenuItem& item);

    QHash<QString, QVariant> m_defaults;

private:
    KktPrintingShared::AMenu* m_root = nullptr;
    QString m_portKey;
};

} // namespace Kkt
