#pragma once

#include "services/db/migrations/imigration.h"

// Migration 8: Adds the delivery details of an order and the order source columns.
class OrderDeliveryMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
