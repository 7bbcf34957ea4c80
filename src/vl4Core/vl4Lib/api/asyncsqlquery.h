#pragma once

#include <QException>
#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThreadPool>
#include <QVariantList>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class SqliteStatement;

// Runs one SQL statement with bound values. On the GUI thread the statement
// runs on the global thread pool with that thread's own connection; on any
// other thread it runs at once on the calling thread's connection. A failure
// is a DBException in the future.
//
// A query never leaves the thread that ran it. The store's connections are
// opened without SQLite's own lock (each belongs to one thread), so a query
// that another thread read, finished or destroyed would use its connection
// from two threads at once: while the pool thread ran its next statement,
// that corrupts the connection. So the rows are read by a function that runs
// on the thread of the statement (read), and a statement whose rows nobody
// reads hands back no query (exec).
class AsyncSQLQuery
{
public:
    // A statement whose rows are not read (a write). Values bind to the
    // statement's placeholders in order ("?").
    static QFuture<void> exec(const QString& sql, const QVariantList& values = {});

    // Runs the statement and `read` (a function of the executed QSqlQuery&,
    // positioned before its first row) on the thread that runs the statement,
    // and finishes the query there; the future holds what `read` returns. A
    // failure of the statement or of `read` (a QException such as
    // DBException) is the future's exception.
    template <class Read>
    static auto read(const QString& sql, const QVariantList& values, Read read)
        -> QFuture<std::invoke_result_t<Read&, QSqlQuery&>>;

    // Runs `body` where the statements of this class run: on the pool from
    // the GUI thread, at once on any other thread (runHere).
    template <class Body>
    static auto run(Body body) -> QFuture<std::invoke_result_t<Body&>>;
    // Runs `body` at once on the calling thread: a finished future of what it
    // returns, or of its failure (a QException such as DBException keeps its
    // type).
    template <class Body>
    static auto runHere(Body body) -> QFuture<std::invoke_result_t<Body&>>;

    // Whether the calling thread is the GUI thread (whose statements run on the pool).
    static bool onGuiThread();

    // Runs the statement at once on the calling thread's connection; throws DBException.
    static QSqlQuery execHere(const QString& sql, const QVariantList& values = {});
    // The same on the given connection of the calling thread, inside whatever
    // transaction is open there.
    static QSqlQuery execOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

    // As execHere, for a caller that reads the rows at once, forward only
    // (first() before any other move, then next()), and then finishes the
    // query (before it runs any other statement of the same text): the
    // statement is prepared once per connection and thread and reused with
    // new values instead of being parsed anew. Throws DBException.
    static QSqlQuery execReused(const QString& sql, const QVariantList& values = {});

    // The same statement, run off the GUI thread at once on the calling
    // thread's connection, without Qt's driver between the caller and SQLite
    // (which would build a record of the columns and a QVariant of every
    // value at each run): the values are bound straight to the statement
    // execReused keeps prepared, and `read` gets it standing before its first
    // row, steps through the rows it wants (SqliteStatement::next) and reads
    // them; the run is ended when `read` returns. False, with nothing run,
    // where that does not apply (the GUI thread, a connection of another
    // driver, values of another number than the statement's placeholders):
    // the caller then uses execReused. Throws DBException.
    static bool readReused(const QString& sql, const QVariantList& values,
                           const std::function<void(SqliteStatement&)>& read);

    // Runs a statement that reads nothing (a write) at once on the given
    // connection of the calling thread, inside whatever transaction is open
    // there, on the statement of that text prepared once per thread and
    // connection (as execReused keeps it), its values bound straight to it
    // as readReused binds them. Throws DBException.
    static void execReusedOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

    // The statement of that text kept prepared on the given connection of
    // the calling thread (as execReusedOn keeps it), borrowed into
    // `statement` for the caller to bind and run as often as it needs; false,
    // with nothing borrowed, where that is not a SQLite statement of
    // `parameterCount` placeholders (the caller then prepares one of its
    // own). The borrowed statement is reset when `statement` goes; the caller
    // borrows no other kept statement meanwhile (keeping a new one may let
    // the others go). Throws DBException when the text does not prepare.
    static bool borrowReused(const QSqlDatabase& db, const QString& sql, int parameterCount,
                             std::optional<SqliteStatement>& statement);
};

template <class Body>
auto AsyncSQLQuery::run(Body body) -> QFuture<std::invoke_result_t<Body&>>
{
    if (onGuiThread())
        return QtConcurrent::run(QThreadPool::globalInstance(), std::move(body));
    return runHere(std::move(body));
}

template <class Body>
auto AsyncSQLQuery::runHere(Body body) -> QFuture<std::invoke_result_t<Body&>>
{
    using Result = std::invoke_result_t<Body&>;
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    try {
        if constexpr (std::is_void_v<Result>)
            body();
        else
            promise.addResult(body());
    } catch (const QException& failure) {
        promise.setException(failure);
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return future;
}

template <class Read>
auto AsyncSQLQuery::read(const QString& sql, const QVariantList& values, Read read)
    -> QFuture<std::invoke_result_t<Read&, QSqlQuery&>>
{
    using Result = std::invoke_result_t<Read&, QSqlQuery&>;
    return run([sql, values, read = std::move(read)]() mutable -> Result {
        QSqlQuery query = execHere(sql, values);
        if constexpr (std::is_void_v<Result>) {
            read(query);
            query.finish();
        } else {
            Result result = read(query);
            query.finish();
            return result;
        }
    });
}
