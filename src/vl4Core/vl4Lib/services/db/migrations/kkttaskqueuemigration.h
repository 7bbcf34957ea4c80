#pragma once

#include "services/db/migrations/imigration.h"

// Migration 37: the durable queue of fiscal tasks (`kkt_task_queue`): a task
// is stored here before it is handed to its register and marked as it goes
// (queued, sent, answered), so that a restart finds what was not answered.
// Stores made before this step got the table from the schema's reconciliation;
// the step creates it only where it is missing and keeps its rows.
class KktTaskQueueMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
