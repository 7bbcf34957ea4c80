#pragma once

#include "services/db/migrations/imigration.h"

// Migration 26: Replaces the legal-entity id of menu items and receipts by the legal
// entity's uuid, looked up in `legal_entity`; the next cloud download fetches
// every synced table again.
class LegalEntityUuidMenuMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
