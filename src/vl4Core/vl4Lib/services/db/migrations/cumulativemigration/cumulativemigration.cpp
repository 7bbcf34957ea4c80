#include "services/db/migrations/cumulativemigration/cumulativemigration.h"

#include "services/db/migrations/sqlscript.h"
#include "utils/logmessage.h"

#include <QMessageLogger>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Failures on these device tables go to Qt's own message log, not to the
// "[DB]" error line.
bool isDeviceTable(const QString& table)
{
    static const QStringList tables = {QStringLiteral("kkt"), QStringLiteral("printer"),
                                       QStringLiteral("acquiring"), QStringLiteral("scale")};
    return tables.contains(table);
}

} // namespace

QString CumulativeMigration::name() const
{
    return QStringLiteral("CumulativeMigration");
}

bool CumulativeMigration::up(const QSqlDatabase& db)
{
    VL_LOG_DEBUG("[DB] op=migrate msg=CumulativeMigration:up start");
    const QStringList statements = SqlScript::resource(QString::fromLatin1(UpScript));
    if (statements.isEmpty()) {
        VL_LOG_WARNING("[DB] op=migrate status=error db-error=", QStringLiteral("schema script missing"));
        return false;
    }
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (query.exec(statement))
            continue;
        const QString error = query.lastError().text();
        if (isDeviceTable(SqlScript::createdTable(statement)))
            QMessageLogger(nullptr, 0, nullptr, "default").critical()
                << "virtual bool CumulativeMigration::up(const QSqlDatabase &)" << error;
        else
            VL_LOG_WARNING("[DB] op=migrate status=error db-error=", error);
        return false;
    }
    VL_LOG_DEBUG("[DB] op=migrate msg=CumulativeMigration:up end");
    return true;
}

bool CumulativeMigration::down(const QSqlDatabase& db)
{
    VL_LOG_DEBUG("[DB] op=migrate msg=CumulativeMigration:down start");
    QSqlQuery query(db);
    for (const QString& statement : SqlScript::resource(QString::fromLatin1(DownScript)))
        query.exec(statement);
    VL_LOG_DEBUG("[DB] op=migrate msg=CumulativeMigration:down end");
    return true;
}
