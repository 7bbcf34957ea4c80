/*
 * Reads the layout and contents of the store through SQLite's own catalogue, holding no state
 * between calls. Each lookup names the `main` schema, so a temporary table of the same name is not
 * mistaken for a stored one.
 */
#include "services/db/migrations/storeschema.h"

#include <QSqlQuery>

bool StoreSchema::hasTable(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    query.addBindValue(table);
    return query.exec() && query.next();
}

QStringList StoreSchema::columns(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, 'main') ORDER BY cid"));
    query.addBindValue(table);
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

bool StoreSchema::hasColumn(const QSqlDatabase& db, const QString& table, const QString& column)
{
    for (const QString& name : columns(db, table)) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool StoreSchema::columnHoldsData(const QSqlDatabase& db, const QString& table, const QString& column)
{
    // Identifiers cannot be bound as values, so they go into the text through quoted().
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 IS NOT NULL LIMIT 1")
                          .arg(quoted(table), quoted(column)))
        && query.next();
}

qint64 StoreSchema::rowCount(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM main.%1").arg(quoted(table))) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

QString StoreSchema::quoted(const QString& name)
{
    QString text = name;
    // Doubling must come before the outer quotes are added: a"b becomes "a""b".
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
