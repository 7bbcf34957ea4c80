#pragma once

#include "services/db/migrations/imigration.h"

// Migration 13: Adds the promotional images of the order and queue screens.
class PromoImageMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
