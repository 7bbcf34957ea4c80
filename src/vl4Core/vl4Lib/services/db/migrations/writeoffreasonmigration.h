#pragma once

#include "services/db/migrations/imigration.h"

// Migration 30: Gives write-off reasons a uuid and two usage flags, and replaces the text
// deleted_reason of a receipt item by the uuid of a write-off reason (the old
// texts name no reason and are not kept); the next cloud download fetches
// every synced table again.
class WriteoffReasonMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
