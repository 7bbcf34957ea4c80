#pragma once

#include "services/db/migrations/imigration.h"

// Migration 34: Moves tables and halls to uuids, adds the schedule of a discount and the
// table bookings, and rebuilds `order` so that an order names its table by
// uuid; the next cloud download fetches every synced table again, which fills
// the new uuids.
class BookingTableMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
