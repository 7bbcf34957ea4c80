#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Applies one reply of the cloud's sync-db request to the local store: the
// rows of every table of the reply that the pull synchronises, the row
// "last_update" of the `config` table, and whatever the caller has to write
// with them (the marks of the sent outbox rows) - all in ONE write
// transaction on the calling thread's connection, so that a reply is applied
// whole or not at all, also when the process dies half-way.
//
// A member named twice in the reply counts once, with its last value (as in
// a parsed QJsonObject); the tables are written in key order.
//
// Tables are written by the shared table rule (TablesUpdater::writeRows):
// order tables newer-wins on uuid, the others replaced by key; a row the
// store refuses is skipped with a log line and does not stop the reply.
class SyncReplyWriter
{
public:
    struct Result
    {
        // The reply's "timestamp" (0 when absent or not a whole number).
        qint64 timestamp = 0;
        // The local tables written, in the order written.
        QStringList tables;
        int rows = 0;
        int skipped = 0;
    };

    // `tables`: cloud table name -> local table name; only these are written,
    // in key order of the reply. `tableStarting` is called before each table
    // is written; `beforeCommit` runs inside the transaction after the tables
    // (its exception rolls everything back). Throws AppException (DBException)
    // after rolling back; nothing of the reply is then in the store.
    static Result apply(const QJsonObject& reply, const QMap<QString, QString>& tables,
                        const std::function<void(const QString& table)>& tableStarting = {},
                        const std::function<void()>& beforeCommit = {});

    // The same for the reply as the cloud sent it: its JSON text, as bytes.
    static Result apply(const QByteArray& replyText, const QMap<QString, QString>& tables,
                        const std::function<void(const QString& table)>& tableStarting = {},
                        const std::function<void()>& beforeCommit = {});

    // The same for the reply's body as it was received: `contentEncoding`
    // "gzip" (the body is inflated as it is read) or empty (the JSON text).
    //
    // The reply is never held whole, neither inflated nor parsed: it is read
    // as a stream, one row at a time, so that applying it takes memory that
    // does not grow with its rows (beyond the body itself). A first reading
    // checks the whole text and notes the top level ("timestamp", "tables",
    // which tables hold rows); only then does the transaction begin and a
    // second reading bind each row's values straight from the text (as the
    // parsed row would bind them). A reply whose tables do not come in key
    // order is read once more for each table that comes too early.
    //
    // Throws NetworkException UnknownContentEncoding for any other encoding,
    // and MalformedAnswer when the body does not inflate, is cut short or is
    // not JSON: before anything is written or any table started.
    static Result applyBody(const QByteArray& body, const QByteArray& contentEncoding,
                            const QMap<QString, QString>& tables,
                            const std::function<void(const QString& table)>& tableStarting = {},
                            const std::function<void()>& beforeCommit = {});

    // The reply's "timestamp": a whole number as it is, anything else 0.
    static qint64 timestampOf(const QJsonObject& reply);
};
