#pragma once

#include "services/db/migrations/imigration.h"

// Migration 19: Adds the warehouse and catalogue tables and the HTTP outbox, and the base price of a
// nomenclature item; the next cloud download fetches every synced table again.
// Its down drops the six tables and leaves the column.
class WarehouseMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
