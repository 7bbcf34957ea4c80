#pragma once

#include "services/db/migrations/imigration.h"

// Migration 14: Adds removed ingredients and modifier steps to recipe changes of receipt items,
// recipe items and recipe changes.
class RecipeChangeAddMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
