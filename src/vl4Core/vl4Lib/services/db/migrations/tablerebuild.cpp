/*
 * Copies a table into a scratch table with the new definition, compares the row counts and puts
 * the scratch table in the old one's place. What a DROP TABLE would take along, namely indexes,
 * triggers and the key counter, is read first and put back last. Statements go through the
 * caller's MigrationScript, while lookups and the counter update use its connection directly.
 */
#include "services/db/migrations/tablerebuild.h"

#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/storeschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString scratchName = QStringLiteral("__vl_rebuild");

struct ColumnInfo {
    QString name;
    QString type;
};

QList<ColumnInfo> columnInfo(const QSqlDatabase& db, const QString& table)
{
    QList<ColumnInfo> result;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?, 'main') ORDER BY cid"));
    query.addBindValue(table);
    if (query.exec()) {
        while (query.next())
            result.append({query.value(0).toString(), query.value(1).toString()});
    }
    return result;
}

// Ignores case as SQLite does for column names, so `UUID` in the old table feeds `uuid` in the new
// one.
int indexOf(const QList<ColumnInfo>& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The CREATE statements of the table's own indexes and triggers.
QStringList dependents(const QSqlDatabase& db, const QString& table)
{
    QStringList statements;
    QSqlQuery query(db);
    // Indexes that SQLite makes for UNIQUE and PRIMARY KEY have no SQL text; the new definition
    // brings its own, so they are left out here.
    query.prepare(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE tbl_name = ? COLLATE NOCASE "
                                 "AND type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY rowid"));
    query.addBindValue(table);
    if (query.exec()) {
        while (query.next())
            statements << query.value(0).toString();
    }
    return statements;
}

// The AUTOINCREMENT counter of the table, or an invalid value.
QVariant sequence(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    // The table sqlite_sequence exists only once an AUTOINCREMENT table has been created; before
    // that the query fails and the result is the invalid value.
    query.prepare(QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ?"));
    query.addBindValue(table);
    if (query.exec() && query.next())
        return query.value(0);
    return {};
}

} // namespace

bool TableRebuild::rebuild(MigrationScript& script, const QString& table, const QString& definition)
{
    return rebuild(script, table, definition, Options());
}

bool TableRebuild::rebuild(MigrationScript& script, const QString& table, const QString& definition,
                           const Options& options)
{
    const QSqlDatabase& db = script.db();
    const QList<ColumnInfo> oldColumns = columnInfo(db, table);
    // An existing table has at least one column, so an empty list means there is nothing to
    // rebuild.
    if (oldColumns.isEmpty())
        return script.fail(QStringLiteral("no such table: ") + table);
    // Both must be read before the old table is dropped, since SQLite deletes its indexes,
    // triggers and sequence entry with it.
    const QStringList keep = dependents(db, table);
    const QVariant counter = sequence(db, table);

    const QString scratch = StoreSchema::quoted(scratchName);
    if (!script.run(QStringLiteral("DROP TABLE IF EXISTS main.") + scratch)
        || !script.run(QStringLiteral("CREATE TABLE main.%1 %2").arg(scratch, definition)))
        return false;

    QStringList targets;
    QStringList sources;
    // Reading the columns back from the created table lets SQLite parse the definition, so no
    // parsing is needed here.
    const QList<ColumnInfo> newColumns = columnInfo(db, scratchName);
    for (const ColumnInfo& column : newColumns) {
        // targets and sources pair up by position. A column found in the old table takes its old
        // values even when `fill` also names it.
        if (indexOf(oldColumns, column.name) >= 0) {
            targets << StoreSchema::quoted(column.name);
            sources << StoreSchema::quoted(column.name);
        } else if (options.fill.contains(column.name)) {
            // Unlike the match above, the key in `fill` must equal the column's name in case too.
            // The expression goes into the SELECT as it is, unquoted.
            targets << StoreSchema::quoted(column.name);
            sources << options.fill.value(column.name);
        }
    }
    if (options.keepColumnsWithData) {
        for (const ColumnInfo& column : oldColumns) {
            if (indexOf(newColumns, column.name) >= 0 || !StoreSchema::columnHoldsData(db, table, column.name))
                continue;
            // Only name and type are carried over, not NOT NULL, default or key rules.
            if (!script.run(QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2 %3")
                                .arg(scratch, StoreSchema::quoted(column.name), column.type)))
                return false;
            targets << StoreSchema::quoted(column.name);
            sources << StoreSchema::quoted(column.name);
        }
    }

    const QString quotedTable = StoreSchema::quoted(table);
    // Without a shared or filled column there is no valid INSERT to write; the count check below
    // then lets only an empty table through. Copying in rowid order makes newly assigned integer
    // keys follow the old row order.
    if (!targets.isEmpty()
        && !script.run(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM main.%4 ORDER BY rowid")
                           .arg(scratch, targets.join(QLatin1Char(',')), sources.join(QLatin1Char(',')), quotedTable)))
        return false;
    // This must precede the DROP, while both tables exist. With a UNIQUE ... ON CONFLICT REPLACE
    // key, ten rows of which two share a key arrive as nine, and the rebuild fails.
    const qint64 before = StoreSchema::rowCount(db, table);
    const qint64 after = StoreSchema::rowCount(db, scratchName);
    if (before != after)
        return script.fail(QStringLiteral("rebuilding %1 would keep %2 of its %3 rows")
                               .arg(table).arg(after).arg(before));

    if (!script.run(QStringLiteral("DROP TABLE main.") + quotedTable)
        || !script.run(QStringLiteral("ALTER TABLE main.%1 RENAME TO %2").arg(scratch, quotedTable)))
        return false;
    if (counter.isValid() && definition.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive)) {
        // The copy set the counter to the highest copied key; a key handed
        // out before and deleted since must not come back.
        QSqlQuery query(db);
        // The rename has moved the scratch table's entry to the final name. If keys 1 to 5 were
        // copied and the old counter was 9, seq goes from 5 to 9 and the next key is 10.
        query.prepare(QStringLiteral("UPDATE main.sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"));
        query.addBindValue(counter);
        query.addBindValue(table);
        query.addBindValue(counter);
        if (!query.exec())
            return script.fail(query.lastError().text());
        // No updated row means either that the entry is already high enough or that there is none,
        // as can happen when no rows were copied. Only the second case needs an INSERT.
        if (query.numRowsAffected() == 0 && !sequence(db, table).isValid()) {
            query.prepare(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"));
            query.addBindValue(table);
            query.addBindValue(counter);
            if (!query.exec())
                return script.fail(query.lastError().text());
        }
    }
    // These statements name the original table, so they can run only after the rename. An index
    // over a column that is gone fails here and fails the rebuild.
    for (const QString& statement : keep) {
        if (!script.run(statement))
            return false;
    }
    return true;
}
