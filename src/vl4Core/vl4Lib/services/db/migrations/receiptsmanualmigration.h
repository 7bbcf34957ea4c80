#pragma once

#include "services/db/migrations/imigration.h"

// Migration 25: Adds manual receipts with their items, the slip text of a payment and the link
// from fiscal data to a manual receipt; the next cloud download fetches every
// synced table again. Its down drops the two tables and leaves the columns.
class ReceiptsManualMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
