#pragma once

#include "services/db/migrations/imigration.h"

// Migration 11: Adds the order-screen applications of the point. Stored and logged as
// "OrderScreenMigration"; a failed statement is told by the result alone.
class OrderScreenAppMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
