#pragma once

#include <QSqlDatabase>

// Brings a store that migrations brought up to date to exactly the layout a
// new store receives: each table of the current schema with its columns in
// the current order and with their current declared types, NOT NULL rules,
// defaults and keys. The migrations add columns at the end of their tables
// and a few with other declared types; a table that differs is rebuilt with
// its rows, columns matched by name (a column the current layout lacks is
// kept at the end when any row holds a value in it). A table the store lacks
// is created. The table mqtt_sync, which only migrations made and nothing
// uses, is dropped when it is empty.
//
// Runs inside the caller's open write transaction (foreign key enforcement
// off). Each table is changed under a savepoint of its own: a table that
// cannot be rebuilt without losing rows stays as it is, which the store
// tolerates (statements name their columns), and is logged.
class SchemaReconciler
{
public:
    // True when every table of the current schema has its current layout
    // afterwards.
    static bool reconcile(const QSqlDatabase& db);

    // Whether the table has the layout that the CREATE TABLE definition
    // (from its opening parenthesis on) gives it.
    static bool hasLayout(const QSqlDatabase& db, const QString& table, const QString& definition);
};
