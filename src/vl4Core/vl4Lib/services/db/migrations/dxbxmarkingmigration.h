#pragma once

#include "services/db/migrations/imigration.h"

// Migration 6: Adds the table of marked products of the EGAIS document service.
class DxbxMarkingMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
