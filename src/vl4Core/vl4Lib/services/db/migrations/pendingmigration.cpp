/*
 * Implements a migration that runs no SQL: up() always fails, down() always succeeds, and both
 * ignore the database they are given.
 */
#include "services/db/migrations/pendingmigration.h"

#include "utils/logmessage.h"

PendingMigration::PendingMigration(const QString& storedName, const QString& logName)
    : m_storedName(storedName), m_logName(logName)
{
}

QString PendingMigration::name() const
{
    return m_storedName;
}

bool PendingMigration::up(const QSqlDatabase&)
{
    // The start line carries the log name and the error below the stored name. No end line
    // follows, as for other failed steps.
    VL_LOG_DEBUG("[DB] op=migrate msg=", qUtf8Printable(m_logName), ":up start");
    VL_LOG_WARNING("[DB] op=migrate status=error db-error=",
                   QStringLiteral("migration %1 is not available in this build").arg(m_storedName));
    return false;
}

bool PendingMigration::down(const QSqlDatabase&)
{
    VL_LOG_DEBUG("[DB] op=migrate msg=", qUtf8Printable(m_logName), ":down start");
    VL_LOG_DEBUG("[DB] op=migrate msg=", qUtf8Printable(m_logName), ":down end");
    return true;
}
