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
public:
    KktSettings(LegalEntityModel* legalEntities, UserModel* users, QObject* parent = nullptr);

    // The first legal entity is chosen; no "none" entry. An empty list leaves
    // the item without options and its value as it was.
    void fillLegalEntityOptions() override;
    // "Текущий пользователь" (0), chosen, then every user as "last first".
    void fillFiscalUserOptions() override;

public slots:
    // Prepares the tree for editing the register.
    void load(const Kkt::IDevice* device) override;
    // Prepares the tree for a new register.
    void load() override;

private:
    LegalEntityModel* m_legalEntities;
    UserModel* m_users;
};

} // namespace Kkt
