#pragma once

#include "services/db/migrations/imigration.h"

// Migration 28: Adds the tspiot check status and description of a receipt item.
class TsPiotMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
