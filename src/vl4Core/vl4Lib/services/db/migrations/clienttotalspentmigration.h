#pragma once

#include "services/db/migrations/imigration.h"

// Migration 17: Adds a guest's total spend.
class ClientTotalSpentMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
