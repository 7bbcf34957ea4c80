#pragma once

#include "api/asyncsqlquery.h"
#include "repos/readmemo.h"
#include "utils/sqlitestatement.h"

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <exception>
#include <optional>
#include <utility>


// The mechanics that every *Logic reader shares: run one statement (values
// bound, never pasted) and turn its rows into the result. Off the GUI thread
// the statement and the mapping run at once on the calling thread's
// connection, so the returned future has already finished and sees the
// caller's uncommitted writes; on the GUI thread the same read runs as one
// task on the pool, with the pool thread's connection, and only the result
// comes back (no query of that connection ever reaches the GUI thread: see
// AsyncSQLQuery). The statement is finished once its rows are read, so that
// no open read holds a snapshot of the store on the connection; it stays
// prepared for the next read of the same text (see execReused).
// A failed statement (or a failure while mapping) travels as the exception of
// the returned future; no row is no failure. Inside a write transaction that
// remembers its reads (ReadMemo), a record or list read again unchanged comes
// from the memo.
//
// The rows are read straight from SQLite (AsyncSQLQuery::readReused) into
// records that can read such a row (see SyncGadget::fromQuery), with the
// values Qt's driver would give, and the result is handed back in a finished
// future without any continuation.
class ReaderQuery
{
public:
    // A text value to bind: an empty or null text binds as '' (never NULL).
    static QVariant text(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }

    // The first row as a record; a default record (invalid) when there is none.
    template <class T>
    static QFuture<T> one(const QString& sql, const QVariantList& values = {})
    {
        if (AsyncSQLQuery::onGuiThread())
            return AsyncSQLQuery::run([sql, values] { return oneHere<T>(sql, values).result(); });
        return oneHere<T>(sql, values);
    }

    // Every row as a record, in the statement's order; empty when none.
    template <class T>
    static QFuture<QList<T>> list(const QString& sql, const QVariantList& values = {})
    {
        if (AsyncSQLQuery::onGuiThread())
            return AsyncSQLQuery::run([sql, values] { return listHere<T>(sql, values).result(); });
        return listHere<T>(sql, values);
    }

    // One column of the first row converted by `convert` (a function of the
    // column's QVariant); `fallback` when there is no row.
    template <class V, class Convert>
    static QFuture<V> value(const QString& sql, const QVariantList& values, const QString& column, V fallback,
                            Convert convert)
    {
        if (AsyncSQLQuery::onGuiThread())
            return AsyncSQLQuery::run([=] { return valueHere<V>(sql, values, column, fallback, convert).result(); });
        return valueHere<V>(sql, values, column, fallback, convert);
    }

    // One column of every row, each converted by `convert`.
    template <class V, class Convert>
    static QFuture<QList<V>> values(const QString& sql, const QVariantList& values, const QString& column,
                                    Convert convert)
    {
        if (AsyncSQLQuery::onGuiThread())
            return AsyncSQLQuery::run([=] { return valuesHere<V>(sql, values, column, convert).result(); });
        return valuesHere<V>(sql, values, column, convert);
    }

private:
    // The readers on the calling thread. The GUI thread's task (on the pool)
    // runs them on a pool thread, or on the GUI thread itself (with its own
    // connection) where the GUI thread waits for the task before a pool thread
    // has taken it.
    template <class T>
    static QFuture<T> oneHere(const QString& sql, const QVariantList& values)
    {
        if (std::optional<T> kept = ReadMemo::find<T>(sql, values))
            return QtFuture::makeReadyFuture(std::move(*kept));
        if constexpr (readsRows<T>) {
            std::optional<QFuture<T>> read = readHere<T>(sql, values, [&](SqliteStatement& rows, T& record) {
                if (rows.next())
                    record.fromQuery(rows, record.rowLayout(rows));
                ReadMemo::keep(sql, values, record);
            });
            if (read)
                return std::move(*read);
        }
        return AsyncSQLQuery::runHere([&] {
            QSqlQuery query = AsyncSQLQuery::execReused(sql, values);
            T record;
            if (query.first())
                record.fromQuery(query);
            query.finish();
            ReadMemo::keep(sql, values, record);
            return record;
        });
    }

    template <class T>
    static QFuture<QList<T>> listHere(const QString& sql, const QVariantList& values)
    {
        if (std::optional<QList<T>> kept = ReadMemo::find<QList<T>>(sql, values))
            return QtFuture::makeReadyFuture(std::move(*kept));
        if constexpr (readsRows<T>) {
            std::optional<QFuture<QList<T>>> read =
                readHere<QList<T>>(sql, values, [&](SqliteStatement& rows, QList<T>& records) {
                    readRecords(rows, records);
                    ReadMemo::keep(sql, values, records);
                });
            if (read)
                return std::move(*read);
        }
        return AsyncSQLQuery::runHere([&] {
            QSqlQuery query = AsyncSQLQuery::execReused(sql, values);
            QList<T> records;
            if constexpr (requires(T & record, const QSqlQuery& q) { record.fromQuery(q, record.rowLayout(q)); }) {
                readRecords(query, records);
            } else {
                while (query.next()) {
                    T record;
                    record.fromQuery(query);
                    records.append(record);
                }
            }
            query.finish();
            ReadMemo::keep(sql, values, records);
            return records;
        });
    }

    template <class V, class Convert>
    static QFuture<V> valueHere(const QString& sql, const QVariantList& values, const QString& column, V fallback,
                                Convert convert)
    {
        std::optional<QFuture<V>> read = readHere<V>(sql, values, [&](SqliteStatement& rows, V& result) {
            result = rows.next() ? convert(rows.value(columnIndex(rows, column))) : fallback;
        }, column);
        if (read)
            return std::move(*read);
        return AsyncSQLQuery::runHere([&]() -> V {
            QSqlQuery query = AsyncSQLQuery::execReused(sql, values);
            const bool found = query.first();
            const QVariant stored = found ? query.value(column) : QVariant();
            query.finish();
            return found ? convert(stored) : fallback;
        });
    }

    template <class V, class Convert>
    static QFuture<QList<V>> valuesHere(const QString& sql, const QVariantList& values, const QString& column,
                                        Convert convert)
    {
        std::optional<QFuture<QList<V>>> read =
            readHere<QList<V>>(sql, values, [&](SqliteStatement& rows, QList<V>& result) {
                const int index = columnIndex(rows, column);
                while (rows.next())
                    result.append(convert(rows.value(index)));
            }, column);
        if (read)
            return std::move(*read);
        return AsyncSQLQuery::runHere([&] {
            QSqlQuery query = AsyncSQLQuery::execReused(sql, values);
            QList<V> result;
            while (query.next())
                result.append(convert(query.value(column)));
            query.finish();
            return result;
        });
    }

    // Every row of a statement run (a QSqlQuery or a SqliteStatement) as a
    // record; the rows share one layout, worked out on the first row only.
    template <class T, class Rows>
    static void readRecords(Rows& rows, QList<T>& records)
    {
        std::optional<decltype(std::declval<const T&>().rowLayout(rows))> layout;
        while (rows.next()) {
            T record;
            if (!layout)
                layout.emplace(record.rowLayout(rows));
            record.fromQuery(rows, *layout);
            records.append(std::move(record));
        }
    }

    // Records that read a row straight from SQLite.
    template <class T>
    static constexpr bool readsRows = requires(T & record, const SqliteStatement& row) {
        record.fromQuery(row, record.rowLayout(row));
    };

    // Reads the result with `read` straight from SQLite: a finished future of
    // the result or of the failure; none where the statement runs through
    // Qt's driver instead (AsyncSQLQuery::readReused), or where a column is
    // asked for by a name that holds a table ("r.uuid"), which Qt's record
    // resolves by its own rules.
    template <class R, class Read>
    static std::optional<QFuture<R>> readHere(const QString& sql, const QVariantList& values, Read read,
                                              const QString& column = QString())
    {
        if (column.contains(QLatin1Char('.')))
            return std::nullopt;
        R result{};
        try {
            if (!AsyncSQLQuery::readReused(sql, values, [&](SqliteStatement& rows) { read(rows, result); }))
                return std::nullopt;
        } catch (...) {
            QPromise<R> failed;
            QFuture<R> future = failed.future();
            failed.start();
            failed.setException(std::current_exception());
            failed.finish();
            return future;
        }
        return QtFuture::makeReadyFuture(std::move(result));
    }

    // The first column of that name, compared without case as Qt's record
    // compares it; -1 when there is none (its value is then an invalid one).
    static int columnIndex(const SqliteStatement& rows, const QString& column)
    {
        for (int i = 0; i < rows.columnCount(); ++i) {
            if (rows.columnName(i).compare(column, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};
