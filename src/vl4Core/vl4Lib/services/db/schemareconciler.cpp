/*
 * Compares each table of the current schema script with the store and creates or rebuilds those
 * that differ. The comparison does not read the SQL text column by column: hasLayout() has SQLite
 * build the wanted table in the temp schema, and layoutOf() describes both tables as lists of
 * strings. reconcile() uses that check twice, to decide whether a table needs work and to confirm
 * the outcome.
 */
#include "services/db/schemareconciler.h"

#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/db/migrations/migrationscript.h"
#include "services/db/migrations/sqlscript.h"
#include "services/db/migrations/storeschema.h"
#include "services/db/migrations/tablerebuild.h"
#include "utils/logmessage.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString shapeTable = QStringLiteral("__vl_shape");

// Everything that makes up a table's layout, in a comparable form: the
// columns in order (name, declared type, NOT NULL, default, primary key
// position), the keys (their origin, uniqueness and columns with order and
// collation; indexes of the program's own are not part of a layout) and
// whether its key is AUTOINCREMENT.
QStringList layoutOf(const QSqlDatabase& db, const QString& schema, const QString& table)
{
    QStringList layout;
    QSqlQuery query(db);
    // quote() separates a column without a default (NULL) from one declared DEFAULT NULL ('NULL'
    // in quotes). A plain first column `id INTEGER` becomes col|id|INTEGER|0|NULL|0|0.
    query.prepare(QStringLiteral("SELECT name, type, \"notnull\", quote(dflt_value), pk, hidden "
                                 "FROM pragma_table_xinfo(?, ?) ORDER BY cid"));
    query.addBindValue(table);
    query.addBindValue(schema);
    if (!query.exec())
        return {};
    while (query.next()) {
        QStringList column;
        for (int i = 0; i < 6; ++i)
            column << query.value(i).toString();
        layout << QStringLiteral("col|") + column.join(QLatin1Char('|'));
    }
    if (layout.isEmpty())
        return {};

    QStringList keys;
    QSqlQuery indexes(db);
    // Origin 'c' marks indexes made by CREATE INDEX. The index name is used only for the lookup
    // below: automatic names contain the table's name and would differ between the shape table and
    // the real one.
    indexes.prepare(QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?, ?) "
                                   "WHERE origin <> 'c'"));
    indexes.addBindValue(table);
    indexes.addBindValue(schema);
    if (indexes.exec()) {
        while (indexes.next()) {
            QStringList key{indexes.value(2).toString(), indexes.value(1).toString(), indexes.value(3).toString()};
            QSqlQuery columns(db);
            // key = 1 leaves out the rowid that SQLite appends to an index. UNIQUE ("uuid" ASC)
            // becomes key|u|1|0|uuid 0 BINARY.
            columns.prepare(QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?, ?) WHERE key = 1 "
                                           "ORDER BY seqno"));
            columns.addBindValue(indexes.value(0).toString());
            columns.addBindValue(schema);
            if (columns.exec()) {
                while (columns.next())
                    key << columns.value(0).toString() + QLatin1Char(' ') + columns.value(1).toString()
                            + QLatin1Char(' ') + columns.value(2).toString();
            }
            keys << QStringLiteral("key|") + key.join(QLatin1Char('|'));
        }
    }
    // Sorted so that the order in which SQLite lists the indexes does not count as a difference;
    // the columns above keep their order, which does count.
    keys.sort();
    layout += keys;

    QSqlQuery sql(db);
    sql.prepare(QStringLiteral("SELECT sql FROM %1 WHERE type = 'table' AND name = ?")
                    .arg(schema == QLatin1String("temp") ? QStringLiteral("temp.sqlite_master")
                                                         : QStringLiteral("main.sqlite_master")));
    sql.addBindValue(table);
    static const QRegularExpression autoincrement(QStringLiteral("\\bAUTOINCREMENT\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (sql.exec() && sql.next() && autoincrement.match(sql.value(0).toString()).hasMatch())
        layout << QStringLiteral("autoincrement");
    return layout;
}

bool run(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    return query.exec(statement);
}

} // namespace

bool SchemaReconciler::hasLayout(const QSqlDatabase& db, const QString& table, const QString& definition)
{
    const QString scratch = QStringLiteral("temp.") + StoreSchema::quoted(shapeTable);
    // A shape table left on this connection would make the CREATE below fail.
    run(db, QStringLiteral("DROP TABLE IF EXISTS ") + scratch);
    if (!run(db, QStringLiteral("CREATE TABLE %1 %2").arg(scratch, definition)))
        return false;
    const QStringList wanted = layoutOf(db, QStringLiteral("temp"), shapeTable);
    run(db, QStringLiteral("DROP TABLE IF EXISTS ") + scratch);
    // A missing table also gives an empty layout, so without the first test an unreadable shape
    // would count as equal to it.
    return !wanted.isEmpty() && layoutOf(db, QStringLiteral("main"), table) == wanted;
}

bool SchemaReconciler::reconcile(const QSqlDatabase& db)
{
    bool current = true;
    const QStringList statements = SqlScript::resource(QString::fromLatin1(CumulativeMigration::UpScript));
    // Without statements the loop would do nothing and the store would pass as current.
    if (statements.isEmpty()) {
        VL_LOG_WARNING("[DB] op=reconcile status=error msg=", QStringLiteral("schema script missing"));
        return false;
    }
    for (const QString& statement : statements) {
        const QString table = SqlScript::createdTable(statement);
        // The first parenthesis opens the column list: from CREATE TABLE t (a INTEGER) the
        // definition is (a INTEGER). Statements that create no table are passed over.
        const qsizetype open = statement.indexOf(QLatin1Char('('));
        if (table.isEmpty() || open < 0)
            continue;
        const QString definition = statement.mid(open);
        const bool exists = StoreSchema::hasTable(db, table);
        if (exists && hasLayout(db, table, definition))
            continue;

        // The savepoint limits a failure to this table, so the loop can go on and tables already
        // done keep their changes.
        run(db, QStringLiteral("SAVEPOINT vl_reconcile"));
        // Its failure is reported below, as the table being kept.
        MigrationScript script(db, VL_MIGRATION_SITE, QString(), MigrationScript::ErrorLine::None);
        TableRebuild::Options options;
        options.keepColumnsWithData = true;
        // A missing table is created by the script's own statement; only an existing one has rows
        // to carry over.
        const bool done = exists ? TableRebuild::rebuild(script, table, definition, options) : script.run(statement);
        // A rebuild can succeed and still differ from the wanted layout, when old columns were
        // kept for their values. That result is released, not rolled back, but makes the function
        // return false, and the next call rebuilds the table again while those values remain.
        if (done && hasLayout(db, table, definition)) {
            run(db, QStringLiteral("RELEASE vl_reconcile"));
            VL_LOG_DEBUG("[DB] op=reconcile msg=", exists ? "rebuilt" : "created", " table=", table);
            continue;
        }
        // Columns kept for their values, or a change that would lose rows.
        if (!done)
            run(db, QStringLiteral("ROLLBACK TO vl_reconcile"));
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is needed in
        // both cases. Inside the caller's transaction it commits nothing.
        run(db, QStringLiteral("RELEASE vl_reconcile"));
        current = false;
        VL_LOG_WARNING("[DB] op=reconcile status=error msg=", done ? "kept columns with data" : "kept as it is",
                       " table=", table, " db-error=", script.lastError());
    }

    const QString historical = QStringLiteral("mqtt_sync");
    // A count that fails is -1, not 0, so the table is then kept. Neither a kept table nor a
    // failed DROP changes the result.
    if (StoreSchema::hasTable(db, historical) && StoreSchema::rowCount(db, historical) == 0) {
        if (run(db, QStringLiteral("DROP TABLE main.mqtt_sync")))
            VL_LOG_DEBUG("[DB] op=reconcile msg=dropped table=", historical);
    }
    return current;
}
