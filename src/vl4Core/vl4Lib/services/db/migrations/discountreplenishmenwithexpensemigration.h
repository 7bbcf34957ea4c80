#pragma once

#include "services/db/migrations/imigration.h"

// Migration 31: Adds whether a discount replenishes bonuses together with an expense of
// bonuses (1 for the discounts stored before).
class DiscountReplenishmenWithExpenseMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
