#pragma once

#include "services/db/migrations/imigration.h"

// Migration 9: Adds the payment type of a cash-in or cash-out row of a shift.
class PaymentTransactionMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
