#pragma once

#include "services/db/migrations/imigration.h"

// Migration 7: Adds who marked a menu item as favourite or stopped it, and when. Its stored
// name is migration 5's, "MenuFavoriteMigration"; its log lines carry the class
// name. It adds only those of its four columns that the menu lacks, so that a
// store whose journal lost its record still takes it.
class MenuStoppedFavoriteFields : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
