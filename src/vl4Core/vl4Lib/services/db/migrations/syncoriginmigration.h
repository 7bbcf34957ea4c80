#pragma once

#include "services/db/migrations/imigration.h"

// Migration 41: gives the sync outbox (`sync`) the column `origin`: the
// sender id of the device whose data a master hands on to the cloud in the
// row (CloudHandOver), empty for this terminal's own changes. The link to the
// other terminals reads it to pass such a row over for that device, which
// holds it already, whenever the row is read (also after a restart, and
// before the row has been announced). Rows stored before have none: they
// count as this terminal's own, as they did.
class SyncOriginMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
