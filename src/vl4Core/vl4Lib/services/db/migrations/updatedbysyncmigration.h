#pragma once

#include "services/db/migrations/imigration.h"

// Migration 10: Rebuilds the outbox `sync` with an identity column and the columns of who
// changed a record and when. Every outbox row is kept, in its order.
class UpdatedBySyncMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
