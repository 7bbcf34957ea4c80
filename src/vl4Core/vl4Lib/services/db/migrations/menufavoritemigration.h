#pragma once

#include "services/db/migrations/imigration.h"

// Migration 5: Adds the favourite and stop-list marks of a menu item. Its stored name is also
// the stored name of migration 7 (MenuStoppedFavoriteFields); the local store
// service tells the two apart by position.
class MenuFavoriteMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
