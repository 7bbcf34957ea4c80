#pragma once

#include "services/db/migrations/imigration.h"

// Migration 38: the local sync's delivery marks (`local_sync_delivery`): per
// receiver (a peer, the broker, the host terminal), the outbox row up to which
// it acknowledged every row. Stores made before this step made the table on
// the local sync's first use; the step creates it only where it is missing and
// keeps its marks.
class LocalSyncDeliveryMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
