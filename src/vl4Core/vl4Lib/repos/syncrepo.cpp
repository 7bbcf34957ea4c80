/*
 * Builds parameterised INSERT, UPDATE and DELETE statements for the two outbox tables and runs
 * them either behind a future or at once on a connection the caller names. Writers that take a
 * list first turn it into Statement values, each an SQL text with its bound values in placeholder
 * order, and then hand them to run or runOn. An empty list ends before any SQL, one statement runs
 * by itself, and several share a savepoint. prepareInsert splits off the first half, so that text
 * and JSON work can be done before a transaction is opened.
 */
#include "repos/syncrepo.h"

#include "api/asyncsqlquery.h"
#include "entities/sync.h"
#include "exceptions/dbexception.h"
#include "utils/dbconnectionmanager.h"
#include "utils/jsonwriter.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString SyncTable = QStringLiteral("sync");
const QString HttpSyncTable = QStringLiteral("http_sync");

// The outbox of the other terminals' link ("sync") keeps each row's origin
// as well (empty, never NULL, for this terminal's own); the cloud's queue
// ("http_sync") has none.
QString insertText(const QString& table, qsizetype count)
{
    // The column list, the tuple and the values gathered in insertStatements must agree: eight per
    // row for `sync`, seven for `http_sync`.
    const bool withOrigin = table == SyncTable;
    const QString tuple =
        withOrigin ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, IFNULL(?, ''))") : QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
    QStringList tuples;
    tuples.fill(tuple, count);
    return QStringLiteral("INSERT INTO %1 (uuid, entity_uuid, name, body, is_sync, updated_by, updated_at%2) VALUES %3")
        .arg(table, withOrigin ? QStringLiteral(", origin") : QString(), tuples.join(QStringLiteral(", ")));
}

} // namespace

// Cuts the rows into runs of at most RowsPerStatement: 1200 rows give statements of 500, 500 and
// 200. Input order is kept, and no rows give no statements.
QList<SyncRepo::Statement> SyncRepo::insertStatements(const QString& table, const QList<Sync>& rows)
{
    // The texts of a single row, by far the most common, made once.
    static const QString singleSync = insertText(SyncTable, 1);
    static const QString singleHttpSync = insertText(HttpSyncTable, 1);
    QList<Statement> statements;
    for (qsizetype first = 0; first < rows.size(); first += RowsPerStatement) {
        const qsizetype count = qMin<qsizetype>(RowsPerStatement, rows.size() - first);
        Statement statement;
        if (count == 1 && table == SyncTable)
            statement.sql = singleSync;
        else if (count == 1 && table == HttpSyncTable)
            statement.sql = singleHttpSync;
        else
            statement.sql = insertText(table, count);
        // Values are appended in the order of the column list in insertText; a new column has to
        // be added in both places at the same position.
        for (qsizetype i = first; i < first + count; ++i) {
            const Sync& row = rows.at(i);
            statement.values << row.uuid << row.entity_uuid << row.name
                             << QString::fromUtf8(row.compactBody())
                             << (row.is_sync ? 1 : 0) << row.updated_by << qlonglong(row.updated_at);
            if (table == SyncTable)
                statement.values << row.origin;
        }
        statements << statement;
    }
    return statements;
}

// The UPDATE does not look at the old mark, so repeating it is harmless, and a uuid without a row
// changes nothing.
QList<SyncRepo::Statement> SyncRepo::markStatements(const QString& table, const QList<QString>& uuids)
{
    QList<Statement> statements;
    // One value is bound per uuid, so 500 * 7 = 3500 uuids bind as many values as a full
    // `http_sync` insert. 8000 uuids give parts of 3500, 3500 and 1000.
    for (qsizetype first = 0; first < uuids.size(); first += RowsPerStatement * 7) {
        const QList<QString> part = uuids.mid(first, RowsPerStatement * 7);
        QStringList marks;
        marks.fill(QStringLiteral("?"), part.size());
        Statement statement;
        statement.sql = QStringLiteral("UPDATE %1 SET is_sync=1 WHERE uuid IN (%2)")
                            .arg(table, marks.join(QStringLiteral(", ")));
        for (const QString& uuid : part)
            statement.values << uuid;
        statements << statement;
    }
    return statements;
}

void SyncRepo::runOn(const QSqlDatabase& db, const QList<Statement>& statements)
{
    if (statements.size() == 1) {
        // Prepared once per thread and connection: a flow writes the same
        // few outbox statements again and again.
        AsyncSQLQuery::execReusedOn(db, statements.first().sql, statements.first().values);
        return;
    }
    // Several statements make one change: all of them or none. A savepoint
    // nests inside a transaction the caller holds open on this connection.
    AsyncSQLQuery::execOn(db, QStringLiteral("SAVEPOINT sync_repo_batch"));
    try {
        for (const Statement& statement : statements)
            AsyncSQLQuery::execOn(db, statement.sql, statement.values);
    } catch (...) {
        // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE must follow to
        // remove it. Both results are ignored, which lets the first error be the one that leaves.
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK TO sync_repo_batch"));
        rollback.exec(QStringLiteral("RELEASE sync_repo_batch"));
        throw;
    }
    AsyncSQLQuery::execOn(db, QStringLiteral("RELEASE sync_repo_batch"));
}

QFuture<void> SyncRepo::run(const QList<Statement>& statements)
{
    if (statements.isEmpty())
        return QtFuture::makeReadyFuture();
    if (statements.size() == 1)
        return AsyncSQLQuery::exec(statements.first().sql, statements.first().values);

    // The connection is looked up inside the job, so it belongs to the thread that runs it. The
    // statements are copied in because the caller's list may be gone by then.
    return AsyncSQLQuery::run([statements] { runOn(DbConnectionManager::instance()->database(), statements); });
}

QFuture<void> SyncRepo::insert(QList<Sync> rows)
{
    return run(insertStatements(SyncTable, rows));
}

QFuture<void> SyncRepo::insertHttpSync(const QList<Sync>& rows)
{
    return run(insertStatements(HttpSyncTable, rows));
}

QFuture<void> SyncRepo::synced(const QList<QString>& uuids)
{
    return run(markStatements(SyncTable, uuids));
}

QFuture<void> SyncRepo::httpSynced(const QList<QString>& uuids)
{
    return run(markStatements(HttpSyncTable, uuids));
}

// With maxAttempts 3, a row at attempts 1 goes to 2 and keeps its mark; the next refusal computes
// 2 + 1 >= 3 and marks it Failed. The bound values follow the placeholders: answer, limit, uuid.
QFuture<void> SyncRepo::httpRefused(const QString& uuid, const QString& answer, int maxAttempts)
{
    // The right-hand sides read the row as it was before the update.
    return run({{QStringLiteral("UPDATE http_sync SET attempts = attempts + 1, answer = ?,"
                                " is_sync = CASE WHEN attempts + 1 >= ? THEN %1 ELSE is_sync END WHERE uuid = ?")
                     .arg(Failed),
                 {answer, maxAttempts, uuid}}});
}

QFuture<void> SyncRepo::deleteOrderWithContentSyncs()
{
    return run({{QStringLiteral("DELETE FROM sync WHERE name IN ('receipt', 'order', 'receipt_item', "
                                "'receipt_item_recipe_change') AND is_sync = 0;"),
                 {}}});
}

void SyncRepo::insertOn(const QSqlDatabase& db, const QList<Sync>& rows)
{
    insertOn(db, prepareInsert(rows));
}

// The result holds texts and values but no connection; the connection is chosen when insertOn runs
// it.
SyncRepo::PreparedInsert SyncRepo::prepareInsert(const QList<Sync>& rows)
{
    PreparedInsert insert;
    insert.m_statements = insertStatements(SyncTable, rows);
    return insert;
}

void SyncRepo::insertOn(const QSqlDatabase& db, const PreparedInsert& insert)
{
    if (!insert.m_statements.isEmpty())
        runOn(db, insert.m_statements);
}
