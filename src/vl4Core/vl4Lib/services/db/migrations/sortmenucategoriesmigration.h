#pragma once

#include "services/db/migrations/imigration.h"

// Migration 22: Adds the sort position of a menu category (declared INTEGER here; the current
// schema declares it TEXT, which the final reconciling step restores).
class SortMenuCategoriesMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
