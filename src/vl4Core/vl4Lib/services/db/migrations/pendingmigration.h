#pragma once

#include "services/db/migrations/imigration.h"

// Stands in the migration list for a step whose statements this build does
// not carry. Its name is the step's stored name, so a new store records it
// like any other; applying it to an older store fails (and so stops the
// start) instead of recording a step that never ran.
class PendingMigration : public IMigration
{
public:
    PendingMigration(const QString& storedName, const QString& logName);

    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;

private:
    QString m_storedName;
    QString m_logName;
};
