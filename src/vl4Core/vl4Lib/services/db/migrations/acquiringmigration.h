#pragma once

#include "services/db/migrations/imigration.h"

// Migration 2: Links card-payment terminals to a legal entity.
class AcquiringMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
