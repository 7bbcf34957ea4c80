#pragma once

#include "services/db/migrations/imigration.h"

// Migration 12: Adds the write-off mark of a receipt item (0 for the items stored before).
class WriteOffReceiptItemMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
