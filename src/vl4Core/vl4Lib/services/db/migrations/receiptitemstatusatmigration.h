#pragma once

#include "services/db/migrations/imigration.h"

// Migration 33: Adds the kitchen times (preparing, ready) of receipt items.
class ReceiptItemStatusAtMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
