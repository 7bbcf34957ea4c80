#pragma once

#include "services/db/migrations/imigration.h"

// Migration 4: Adds the table mqtt_sync (the first form of the outbox, without a key). Nothing
// reads or writes it.
class MqttSyncMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;
};
