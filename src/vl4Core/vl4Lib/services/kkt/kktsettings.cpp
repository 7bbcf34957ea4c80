/*
 * Fills the register form's tree and tracks which stored register it stands for. Both load() calls
 * count the load, fill the tree and only then change the stored uuid, so listeners to
 * storedUuidChanged find the tree already filled.
 */
#include "services/kkt/kktsettings.h"

#include "models/legalentitymodel.h"
#include "models/usermodel.h"

namespace Kkt {

using KktPrintingShared::AMenuItem;

KktSettings::KktSettings(LegalEntityModel* legalEntities, UserModel* users, QObject* parent)
    : BaseSettings(parent), m_legalEntities(legalEntities), m_users(users)
{
}

void KktSettings::fillLegalEntityOptions()
{
    AMenuItem* item = root().findByKey(QStringLiteral("legal_entity_id"));
    if (!item)
        return;
    item->clearOptions();
    const int count = m_legalEntities ? m_legalEntities->rowCount() : 0;
    for (int row = 0; row < count; ++row) {
        const LegalEntity entity = m_legalEntities->getByRow(row);
        item->addOption(entity.name, entity.id);
        // The item keeps both the name shown and the id behind it, so the two are set together.
        if (row == 0) {
            item->setValue(entity.name);
            item->setAdditionalData(entity.id);
        }
    }
}

void KktSettings::fillFiscalUserOptions()
{
    AMenuItem* item = root().findByKey(QStringLiteral("fiscal_user_id"));
    if (!item)
        return;
    item->clearOptions();
    const QString current = tr("Текущий пользователь");
    item->addOption(current, 0);
    item->setValue(current);
    // The id 0 stands for "current user", the same meaning KktFactory::data() gives it.
    item->setAdditionalData(0);
    const int count = m_users ? m_users->rowCount() : 0;
    for (int row = 0; row < count; ++row) {
        const User user = m_users->getByRow(row);
        item->addOption(QStringLiteral("%1 %2").arg(user.lastname, user.firstname), user.id);
    }
}

void KktSettings::load(const IDevice* device)
{
    if (!device)
        return;
    ++m_loadNumber;
    loadDevice(device);
    setStoredUuid(device->uuid());
}

void KktSettings::load()
{
    ++m_loadNumber;
    loadNew();
    setStoredUuid(QString());
}

void KktSettings::adoptStored(const QString& uuid)
{
    // The load number stays as it was, since the form still holds the same edit.
    setValueByKey(QStringLiteral("uuid"), uuid);
    setStoredUuid(uuid);
}

void KktSettings::setStoredUuid(const QString& uuid)
{
    // Loading the same register again emits nothing, though loadNumber() still grows.
    if (m_storedUuid == uuid)
        return;
    m_storedUuid = uuid;
    emit storedUuidChanged();
}

} // namespace Kkt
