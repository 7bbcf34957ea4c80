#pragma once

#include "services/db/migrations/imigration.h"

// Migration 3: Adds the EGAIS document table and the EGAIS status of a receipt item. Its down drops the
// table and leaves the two columns.
class DxbxMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
