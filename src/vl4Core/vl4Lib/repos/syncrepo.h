#pragma once

#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class Sync;

// The SQL of the sync outbox: the tables `sync` (copies of changed records)
// and `http_sync` (queued requests to the cloud's resources). Every value is
// bound; no row text is ever pasted into a statement.
//
// The future forms run through AsyncSQLQuery: off the main thread at once on
// the caller's connection (so inside a transaction the caller holds open
// there, and the future is finished on return), on the main thread on the
// global pool. A rejected statement leaves its DBException in the future;
// nothing is logged here.
class SyncRepo
{
public:
    // Rows per statement; a longer list is written as several statements
    // inside one savepoint, so that it is stored whole or not at all.
    static constexpr int RowsPerStatement = 500;
    // The marks of an `http_sync` row: queued, sent, kept as failed (the
    // cloud refused it for good; no longer sent nor counted as unsent).
    static constexpr int Queued = 0;
    static constexpr int Sent = 1;
    static constexpr int Failed = 2;

    // Appends rows to `sync` (id is assigned by the store). An empty list runs nothing.
    static QFuture<void> insert(QList<Sync> rows);
    // Appends rows to `http_sync`. An empty list runs nothing.
    static QFuture<void> insertHttpSync(const QList<Sync>& rows);
    // Marks the `sync` rows with these uuids as sent. An empty list runs nothing.
    static QFuture<void> synced(const QList<QString>& uuids);
    // Marks the `http_sync` rows with these uuids as sent. An empty list runs nothing.
    static QFuture<void> httpSynced(const QList<QString>& uuids);
    // Counts one refusal of the `http_sync` row: its attempts go up by one and
    // `answer` is kept; at `maxAttempts` the row is marked Failed.
    static QFuture<void> httpRefused(const QString& uuid, const QString& answer, int maxAttempts);
    // Drops every unsent outbox row of the order tables.
    static QFuture<void> deleteOrderWithContentSyncs();

    // Appends rows to `sync` at once on the given connection, inside the
    // transaction the caller holds open on it. Throws DBException; a failed
    // list leaves no row of it behind.
    static void insertOn(const QSqlDatabase& db, const QList<Sync>& rows);

private:
    struct Statement {
        QString sql;
        QVariantList values;
    };

public:
    // The statements of an insertOn, made ahead (their texts and bound
    // values, the bodies' JSON text among them) on any thread.
    class PreparedInsert
    {
        friend class SyncRepo;
        QList<Statement> m_statements;
    };
    static PreparedInsert prepareInsert(const QList<Sync>& rows);
    static void insertOn(const QSqlDatabase& db, const PreparedInsert& insert);

private:

    static QList<Statement> insertStatements(const QString& table, const QList<Sync>& rows);
    static QList<Statement> markStatements(const QString& table, const QList<QString>& uuids);
    static QFuture<void> run(const QList<Statement>& statements);
    static void runOn(const QSqlDatabase& db, const QList<Statement>& statements);
};
