#pragma once

#include <QFuture>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

class SqliteStatement;

// Runs one SQL statement with bound values and hands back the executed query,
// positioned before its first row. On the GUI thread the statement runs on the
// global thread pool with that thread's own connection; on any other thread it
// runs at once on the calling thread's connection. A failure is a DBException
// in the future.
class AsyncSQLQuery
{
public:
    // Values bind to the statement's placeholders in order ("?").
    static QFuture<QSqlQuery> exec(const QString& sql, const QVariantList& values = {});

    // Runs the statement at once on the calling thread's connection; throws DBException.
    static QSqlQuery execHere(const QString& sql, const QVariantList& values = {});

    // As exec(), for a caller that reads the rows at once, forward only
    // (first() before any other move, then next()), on the thread that ran
    // the statement, and then finishes the query (before it runs any other
    // statement of the same text). Off the GUI thread the statement is then
    // prepared once per connection and thread and reused with new values
    // instead of being parsed anew; on the GUI thread this is exec().
    static QFuture<QSqlQuery> execReused(const QString& sql, const QVariantList& values = {});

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
};
