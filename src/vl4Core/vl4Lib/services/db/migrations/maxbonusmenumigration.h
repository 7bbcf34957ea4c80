#pragma once

#include "services/db/migrations/imigration.h"

// Migration 24: Adds the background colour and the discount and bonus limits of a menu item.
class MaxBonusMenuMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
