#pragma once

#include "services/db/migrations/imigration.h"

// The one schema step of the log store: the journal of applied steps
// ("migrations") and the table of log lines ("logs").
class InitLogMigration : public IMigration
{
public:
    QString name() const override;
    // Creates "migrations", then (only when that worked) "logs"; the result
    // is that of the second statement.
    bool up(const QSqlDatabase& db) override;
    // Drops both tables; true when both statements worked.
    bool down(const QSqlDatabase& db) override;
};
