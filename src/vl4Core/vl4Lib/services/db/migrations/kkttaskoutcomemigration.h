#pragma once

#include "services/db/migrations/imigration.h"

// Migration 39: what the fiscal register service needs to tell what became of
// a fiscal task whose answer never came: the register's document counter
// before the task was sent (`kkt_task_queue.doc_before`), and, for a receipt
// task the register refused, the receipt the task's journal row belongs to
// (`kkt_task_receipt`), so that a repetition from the task journal stores the
// receipt's fiscal data.
class KktTaskOutcomeMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
