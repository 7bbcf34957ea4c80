#pragma once

#include "api/asyncsqlquery.h"
#include "repos/readmemo.h"

#include <QFuture>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <utility>


// The mechanics that every *Logic reader shares: run one statement through
// AsyncSQLQuery (values bound, never pasted) and turn its rows into the
// result in a synchronous continuation that captures nothing of the reader.
// Off the GUI thread the statement and the mapping run at once on the calling
// thread's connection, so the returned future has already finished and sees
// the caller's uncommitted writes; on the GUI thread they run on the pool.
// The statement is finished once its rows are read, so that no open read
// holds a snapshot of the store on the connection; off the GUI thread it
// stays prepared for the next read of the same text (see execReused).
// A failed statement (or a failure while mapping) travels as the exception of
// the returned future; no row is no failure. Inside a write transaction that
// remembers its reads (ReadMemo), a record or list read again unchanged comes
// from the memo.
class ReaderQuery
{
public:
    // A text value to bind: an empty or null text binds as '' (never NULL).
    static QVariant text(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }

    // The first row as a record; a default record (invalid) when there is none.
    template <class T>
    static QFuture<T> one(const QString& sql, const QVariantList& values = {})
    {
        if (std::optional<T> kept = ReadMemo::find<T>(sql, values))
            return QtFuture::makeReadyFuture(std::move(*kept));
        return AsyncSQLQuery::execReused(sql, values).then(QtFuture::Launch::Sync, [sql, values](QSqlQuery query) {
            T record;
            if (query.first())
                record.fromQuery(query);
            query.finish();
            ReadMemo::keep(sql, values, record);
            return record;
        });
    }

    // Every row as a record, in the statement's order; empty when none.
    template <class T>
    static QFuture<QList<T>> list(const QString& sql, const QVariantList& values = {})
    {
        if (std::optional<QList<T>> kept = ReadMemo::find<QList<T>>(sql, values))
            return QtFuture::makeReadyFuture(std::move(*kept));
        return AsyncSQLQuery::execReused(sql, values).then(QtFuture::Launch::Sync, [sql, values](QSqlQuery query) {
            QList<T> records;
            if constexpr (requires(T & record, const QSqlQuery& q) { record.fromQuery(q, record.rowLayout(q)); }) {
                // The rows share one layout: worked out on the first row only.
                std::optional<decltype(std::declval<const T&>().rowLayout(query))> layout;
                while (query.next()) {
                    T record;
                    if (!layout)
                        layout.emplace(record.rowLayout(query));
                    record.fromQuery(query, *layout);
                    records.append(record);
                }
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

    // One column of the first row converted by `convert` (a function of the
    // column's QVariant); `fallback` when there is no row.
    template <class V, class Convert>
    static QFuture<V> value(const QString& sql, const QVariantList& values, const QString& column, V fallback,
                            Convert convert)
    {
        return AsyncSQLQuery::execReused(sql, values)
            .then(QtFuture::Launch::Sync, [column, fallback, convert](QSqlQuery query) -> V {
                const bool found = query.first();
                const QVariant stored = found ? query.value(column) : QVariant();
                query.finish();
                return found ? convert(stored) : fallback;
            });
    }

    // One column of every row, each converted by `convert`.
    template <class V, class Convert>
    static QFuture<QList<V>> values(const QString& sql, const QVariantList& values, const QString& column,
                                    Convert convert)
    {
        return AsyncSQLQuery::execReused(sql, values).then(QtFuture::Launch::Sync, [column, convert](QSqlQuery query) {
            QList<V> result;
            while (query.next())
                result.append(convert(query.value(column)));
            query.finish();
            return result;
        });
    }
};
