#pragma once

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>


class SyncEntity;

// Writes records to the local store and keeps the `config` key-value table.
//
// Statements are built from what a record says about itself: its tableName(),
// its columns() and its sqlValues(). Table and column names therefore come
// only from the record classes' own lists (and are quoted as identifiers);
// every value is bound, never written into the statement text.
//
// Where the future forms run:
// - called on any thread but the GUI thread, at once on the calling thread's
//   own connection (DbConnectionManager::database()), inside whatever
//   transaction that thread holds open there (see WriteTransaction); the
//   returned future has already finished;
// - called on the GUI thread, as a task of the global thread pool on that pool
//   thread's connection; the future finishes later.
// A failed statement leaves its DBException in the future. Nothing is logged.
//
// Storing a record whose key is already stored replaces the stored row whole
// (the tables declare their keys unique with replace on conflict).
class EntityRepo
{
public:
    // Bound values per statement: SQLite's classic limit. Qt hands SQLite its
    // placeholders as named parameters, whose lookup while a statement is
    // prepared grows with the square of their number, so statements stay this
    // small. A list whose values exceed it is written row by row through one
    // single-row statement prepared once on the connection itself (values
    // bound straight through SQLite) inside one transaction, or one savepoint
    // of the caller's transaction: all rows or none.
    static constexpr int MaxBoundValues = 999;

    // One record.
    template <class T>
    static QFuture<void> insert(const T& record);
    // A list of records of one class; an empty list gives a finished future and
    // runs nothing.
    template <class T>
    static QFuture<void> insert(const QList<T>& records);
    // Like insert, for records made from rows received from outside (another
    // terminal, the cloud), which name only the fields they change: a record
    // whose uuid is not stored is inserted whole; over a stored row only the
    // `named` columns are written (every column of the record when empty)
    // and every other column keeps its value as stored. A whole-row replace
    // would rewrite them, and columns the record class does not carry would
    // be emptied.
    template <class T>
    static QFuture<void> merge(const QList<T>& records, const QStringList& named = {});
    // A flow's own changes (FlowTransaction), at once on the given connection
    // inside the caller's transaction: a record whose uuid is not stored is
    // inserted whole; over a stored row every column of the record is
    // written, but a column the change did not mark keeps its stored value
    // where the record holds what it read from it (SyncGadget::
    // untouchedColumns), and columns the record class does not carry keep
    // theirs. So a change leaves the columns it did not touch as the other
    // terminals hold them: its outbox row carries only what it marked.
    // Throws DBException.
    template <class T>
    static void writeChangesOn(const QSqlDatabase& db, const QList<T>& records);
    // A list of hand-written records of one table (the device factories). An
    // empty list, or records of different tables, fail with DBException.
    static QFuture<void> insert(const QList<SyncEntity*>& records);

    // Writes every column of the stored row whose uuid is the record's uuid; no
    // such row is no error (nothing changes).
    template <class T>
    static QFuture<void> update(const T& record);

    // Device rows (tables such as "kkt", "printer") not deleted that belong to
    // this terminal user or to none, as records of T. A table name that is
    // not a plain identifier fails with DBException.
    template <class T>
    static QFuture<QList<T>> selectForTerminalUser(const QString& table, int terminalUserId);
    // The statement of selectForTerminalUser (the user bound to its one
    // placeholder); empty for a table name that is not a plain identifier.
    static QString terminalUserSelect(const QString& table);
    // Removes the rows of a device table that are marked deleted.
    static QFuture<void> removeDeleted(const QString& table);

    // Removes an order with everything that hangs on it: its receipts and their
    // items, the items' recipe changes, status times and keg actions, the
    // receipts' payments and fiscal records, and the table bookings opened into
    // the order with their table links. Runs like the other future forms: off
    // the GUI thread at once on the caller's connection, so inside the caller's
    // transaction and undone with it.
    static QFuture<void> deleteOrderWithContent(const QString& orderUuid);
    // The same at once on the given connection, inside the transaction the
    // caller holds there (or a transaction of its own when none is open).
    // Throws DBException; a failure leaves no row of the order deleted.
    static void deleteOrderWithContent(const QSqlDatabase& db, const QString& orderUuid);

    // Stores a value under a key of the `config` table (replacing the stored
    // one), at once on the calling thread's connection. Throws DBException, also
    // for a null value.
    static void setConfigValue(const QString& key, const QVariant& value);
    // The value stored under the key, or a null QString when the key is not
    // stored. Throws DBException.
    static QString configValue(const QString& key);

    // The rows of one INSERT: a table, its columns, the number of rows and a
    // function giving the values of row i (in the order of the columns). The
    // values are asked for row by row while they are bound, so a long list
    // is never held twice.
    struct Rows
    {
        QString table;
        QStringList columns;
        qsizetype rowCount = 0;
        std::function<QVariantList(qsizetype)> values;
        // Empty: a row whose key is stored replaces it whole. Otherwise the
        // key column by which a stored row is found and merged (merge): only
        // `mergeColumns` are written over it (every column when empty).
        QString mergeOn;
        QStringList mergeColumns;
        // With mergeOn: columns that keep their stored value where the
        // record's value is the one the record reads from it (a NULL it reads
        // as 0 and writes as 0, a 0 it writes as NULL, ...), each with the SQL
        // literal of the empty value a NULL is read as.
        QHash<QString, QString> keepAsStored;
    };

    template <class T>
    static Rows rowsOf(const QList<T>& records);

    // Writes the rows at once on the given connection; throws DBException.
    static void insertRowsOn(const QSqlDatabase& db, const Rows& rows);
    // Runs insertRowsOn where the future forms run (see above).
    static QFuture<void> insertRows(Rows rows);

private:
    // The merge of rows (Rows::mergeOn) at once on the connection.
    static void mergeRowsOn(const QSqlDatabase& db, const Rows& rows);
    static QFuture<void> updateRow(const QString& table, const QStringList& columns, QVariantList values,
                                   const QString& uuid);
    static QFuture<void> failed(const QString& reason);
};

template <class T>
QFuture<void> EntityRepo::merge(const QList<T>& records, const QStringList& named)
{
    Rows rows = rowsOf(records);
    rows.mergeOn = QStringLiteral("uuid");
    rows.mergeColumns = named;
    return insertRows(std::move(rows));
}

template <class T>
void EntityRepo::writeChangesOn(const QSqlDatabase& db, const QList<T>& records)
{
    // Runs of records with the same marks share a statement.
    qsizetype first = 0;
    while (first < records.size()) {
        qsizetype end = first + 1;
        while (end < records.size() && records.at(end).changeMask == records.at(first).changeMask)
            ++end;
        Rows rows = rowsOf(records.mid(first, end - first));
        rows.mergeOn = QStringLiteral("uuid");
        rows.keepAsStored = records.at(first).untouchedColumns();
        insertRowsOn(db, rows);
        first = end;
    }
}

template <class T>
EntityRepo::Rows EntityRepo::rowsOf(const QList<T>& records)
{
    Rows rows;
    if (records.isEmpty())
        return rows;
    rows.table = records.first().tableName();
    rows.columns = records.first().columns();
    rows.rowCount = records.size();
    rows.values = [records](qsizetype row) { return records.at(row).sqlValues(); };
    return rows;
}

template <class T>
QFuture<void> EntityRepo::insert(const T& record)
{
    return insertRows(rowsOf(QList<T>{record}));
}

template <class T>
QFuture<void> EntityRepo::insert(const QList<T>& records)
{
    if (records.isEmpty())
        return QtFuture::makeReadyFuture();
    return insertRows(rowsOf(records));
}

template <class T>
QFuture<void> EntityRepo::update(const T& record)
{
    return updateRow(record.tableName(), record.columns(), record.sqlValues(), record.uuid);
}

template <class T>
QFuture<QList<T>> EntityRepo::selectForTerminalUser(const QString& table, int terminalUserId)
{
    const QString sql = terminalUserSelect(table);
    if (sql.isEmpty())
        return vl::then(failed(QStringLiteral("not a table name: %1").arg(table)), [] { return QList<T>(); });
    return AsyncSQLQuery::read(sql, {terminalUserId}, [](QSqlQuery& query) {
        QList<T> records;
        while (query.next()) {
            T record;
            record.fromQuery(query);
            records.append(record);
        }
        return records;
    });
}
