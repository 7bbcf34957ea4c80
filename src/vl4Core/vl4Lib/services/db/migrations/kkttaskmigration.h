#pragma once

#include "services/db/migrations/imigration.h"

// Migration 16: Reshapes the fiscal-register task table: the register is named by its
// uuid and the task has its completion, author and update times. The table is
// rebuilt, so tasks stored before are carried over (their register found
// through its numbers or its name, their creation time from their old time
// stamp).
class KktTaskMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
