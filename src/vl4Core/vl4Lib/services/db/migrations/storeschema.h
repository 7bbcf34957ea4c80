#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Questions about the layout of the store, for steps that must find out what
// an earlier version left behind. Names are compared as SQLite compares them
// (ASCII case-insensitively).
class StoreSchema
{
public:
    // Whether the main database holds a table of that name.
    static bool hasTable(const QSqlDatabase& db, const QString& table);
    // The table's column names in order (empty when it does not exist).
    static QStringList columns(const QSqlDatabase& db, const QString& table);
    static bool hasColumn(const QSqlDatabase& db, const QString& table, const QString& column);
    // Whether any row of the table holds a value other than NULL in the column.
    static bool columnHoldsData(const QSqlDatabase& db, const QString& table, const QString& column);
    // The number of rows of the table, or -1 when it cannot be counted.
    static qint64 rowCount(const QSqlDatabase& db, const QString& table);

    // A name written as an SQL identifier: in double quotes, inner double
    // quotes doubled.
    static QString quoted(const QString& name);
};
