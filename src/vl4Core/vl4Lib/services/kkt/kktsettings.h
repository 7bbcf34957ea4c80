#pragma once

#include "devices/kkt/basesettings.h"

class LegalEntityModel;
class UserModel;

namespace Kkt {

// The register form of the settings screen (the service's property
// "settings"): the generic register tree with the venue's legal entities and
// staff users as the choices of "legal_entity_id" and "fiscal_user_id". GUI
// thread only.
class KktSettings : public BaseSettings
{
    Q_OBJECT
    // The stored register the form edits; "" while it adds a new one.
    Q_PROPERTY(QString storedUuid READ storedUuid NOTIFY storedUuidChanged)
public:
    KktSettings(LegalEntityModel* legalEntities, UserModel* users, QObject* parent = nullptr);

    // The first legal entity is chosen; no "none" entry. An empty list leaves
    // the item without options and its value as it was.
    void fillLegalEntityOptions() override;
    // "Текущий пользователь" (0), chosen, then every user as "last first".
    void fillFiscalUserOptions() override;

    QString storedUuid() const { return m_storedUuid; }
    // The new register of the form is stored as `uuid`: the form goes on as
    // that register's edit (a later save updates it, its name is its own).
    void adoptStored(const QString& uuid);
    // Counts every load: a save's late answer knows whether the form is
    // still the one it saved.
    int loadNumber() const { return m_loadNumber; }

signals:
    void storedUuidChanged();

public slots:
    // Prepares the tree for editing the register.
    void load(const Kkt::IDevice* device) override;
    // Prepares the tree for a new register.
    void load() override;

private:
    void setStoredUuid(const QString& uuid);

    LegalEntityModel* m_legalEntities;
    UserModel* m_users;
    QString m_storedUuid;
    int m_loadNumber = 0;
};

} // namespace Kkt
