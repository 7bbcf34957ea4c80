#pragma once

#include "services/db/migrations/imigration.h"

// Migration 1: Creates the first schema of the store (46 tables). Its down drops them.
class InitMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
