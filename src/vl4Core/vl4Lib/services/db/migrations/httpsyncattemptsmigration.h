#pragma once

#include "services/db/migrations/imigration.h"

// Migration 36: gives the queued cloud requests (`http_sync`) their attempt count and the
// cloud's last answer, so that a request the cloud refuses for good is tried
// a bounded number of times and then kept as failed (is_sync 2) with that
// answer instead of blocking the queue.
class HttpSyncAttemptsMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
