#pragma once

#include "services/db/migrations/imigration.h"

// Migration 23: Adds the birthday, welcome and bonus-limit settings of a discount. Its down
// drops the six columns again.
class DiscountBirhdayMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
