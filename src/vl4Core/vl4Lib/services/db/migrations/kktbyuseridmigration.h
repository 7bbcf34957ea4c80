#pragma once

#include "services/db/migrations/imigration.h"

// Migration 18: Adds the staff user chosen for a fiscal register.
class KktByUserIdMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
