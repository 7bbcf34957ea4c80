#pragma once

#include "services/db/migrations/imigration.h"

// Migration 32: Adds the colour of a department.
class DepartmentsColorMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
