#pragma once

#include "services/db/migrations/imigration.h"

// Creates the whole current schema in one step, for a store without any
// recorded migration; its down drops every table of the store. Its name is
// never recorded: the local store service records the names of the whole
// migration list instead.
class CumulativeMigration : public IMigration
{
public:
    // The statement texts, compiled in as resources.
    static constexpr const char* UpScript = ":/db/migrations/cumulativemigration/cumulativemigration.up.sql";
    static constexpr const char* DownScript = ":/db/migrations/cumulativemigration/cumulativemigration.down.sql";

    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
