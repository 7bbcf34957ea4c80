/*
 * Adds the attempts and answer columns to http_sync with a plain QSqlQuery and logs the start and
 * end of each direction.
 */
#include "services/db/migrations/httpsyncattemptsmigration/httpsyncattemptsmigration.h"

#include "utils/logmessage.h"

#include <QSqlError>
#include <QSqlQuery>

QString HttpSyncAttemptsMigration::name() const
{
    return QStringLiteral("HttpSyncAttemptsMigration");
}

bool HttpSyncAttemptsMigration::up(const QSqlDatabase& db)
{
    VL_LOG_DEBUG("[DB] op=migrate msg=HttpSyncAttemptsMigration:up start");
    QSqlQuery query(db);
    // The list order is the order of execution. The default of 0 lets SQLite add the NOT NULL
    // column to a table with rows.
    for (const char* statement : {"ALTER TABLE http_sync ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0",
                                  "ALTER TABLE http_sync ADD COLUMN answer TEXT"}) {
        // If the second statement fails, the first column is already added, and the caller's
        // rollback has to remove it.
        if (!query.exec(QLatin1String(statement))) {
            VL_LOG_WARNING("[DB] op=migrate status=error db-error=", query.lastError().text());
            return false;
        }
    }
    VL_LOG_DEBUG("[DB] op=migrate msg=HttpSyncAttemptsMigration:up end");
    return true;
}

bool HttpSyncAttemptsMigration::down(const QSqlDatabase& db)
{
    VL_LOG_DEBUG("[DB] op=migrate msg=HttpSyncAttemptsMigration:down start");
    QSqlQuery query(db);
    // The results are ignored, so a column that cannot be dropped does not keep the other one.
    query.exec(QStringLiteral("ALTER TABLE http_sync DROP COLUMN answer"));
    query.exec(QStringLiteral("ALTER TABLE http_sync DROP COLUMN attempts"));
    VL_LOG_DEBUG("[DB] op=migrate msg=HttpSyncAttemptsMigration:down end");
    return true;
}
