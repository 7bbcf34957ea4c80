#include "devices/kkt/familysettingstree.h"

#include <QObject>

namespace Kkt {

void FamilySettingsTree::load()
{
    if (!m_root)
        return;
    for (auto entry = m_defaults.cbegin(); entry != m_defaults.cend(); ++entry) {
        KktPrintingShared::AMenuItem* found = m_root->findByKey(entry.key());
        if (!found)
            continue;
        // A default given by what a choice stores shows as the choice's
        // title, as an option item's value is; else the form would show a
        // required choice empty although it has its default.
        const QVariant title = found->hasOptions() ? found->titleForValue(entry.value()) : QVariant();
        found->setValue(title.isValid() ? title : entry.value());
    }
}

void FamilySettingsTree::setComPorts(const QStringList& ports)
{
    KktPrintingShared::AMenuItem* port = m_root ? m_root->findByKey(m_portKey) : nullptr;
    if (!port)
        return;
    port->clearOptions();
    for (const QString& name : ports)
        port->addOption(name, name);
    port->setValue(ports.isEmpty() ? QString() : ports.first());
}

KktPrintingShared::AMenuItem* FamilySettingsTree::item(const QString& key) const
{
    return m_root ? m_root->findByKey(key) : nullptr;
}

void FamilySettingsTree::addUtcZoneOptions(KktPrintingShared::AMenuItem& item)
{
    for (int hours = 2; hours <= 12; ++hours)
        item.addOption(QObject::tr("Часовая зона UTC+%1").arg(hours), hours - 1);
}

} // namespace Kkt
