#pragma once

#include "services/db/migrations/imigration.h"

// Migration 21: Adds the suppliers; the next cloud download fetches every synced table again.
class WarehouseSupplierMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
