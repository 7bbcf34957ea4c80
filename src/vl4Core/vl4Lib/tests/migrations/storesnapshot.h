#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable texts in failure messages.
void PrintTo(const QString& text, std::ostream* out);

// What a store holds, in a form two stores can be compared by: every table
// with its layout (columns in order with declared type, NOT NULL, default and
// primary key position; its keys; AUTOINCREMENT) and its rows (each value as
// SQLite quotes it, so that 12 and '12' differ; rows sorted), and every index
// of the program's own.
struct StoreSnapshot {
    QMap<QString, QStringList> layouts;
    QMap<QString, QStringList> rows;
    QStringList indexes;

    static StoreSnapshot of(const QSqlDatabase& db);
};

// Expects the two stores to hold the same tables, layouts, rows and indexes,
// naming the table where they differ.
void expectSameStore(const StoreSnapshot& actual, const StoreSnapshot& expected, const QString& what);
