#pragma once

#include "services/db/migrations/imigration.h"

// Migration 29: Adds the discount of an order; the next cloud download fetches every synced
// table again.
class DiscountOrderMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
