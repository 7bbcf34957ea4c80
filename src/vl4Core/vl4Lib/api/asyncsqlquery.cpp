#include "api/asyncsqlquery.h"

#include "exceptions/dbexception.h"
#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlResult>
#include <QThread>
#include <QThreadStorage>

#include <array>
#include <optional>
#include <unordered_map>

namespace {

// The prepared statements of the calling thread, by connection and text,
// with the number of values they were first run with. A cached query is used
// only while its driver lives and its statement is still prepared: closing a
// connection finalizes every statement of it. The same statements run
// through Qt's driver (execReused) and straight on SQLite (readReused,
// execReusedOn): Qt's driver owns them either way, and no statement outlives
// its connection.
struct CachedStatement
{
    QSqlQuery query;
    qsizetype valueCount = 0;
};

// Standard maps: they never copy their values (Qt's hash would copy the
// queries when it detached). By connection name, then by text: a lookup
// hashes the text as it is, without a key made of both first.
//
// In front of the maps, the statements used last, by the very text object:
// most texts are literals, the same characters in memory at every call, and a
// text kept here holds its characters (a text is never changed in place while
// it is shared), so the same characters at the same place and of the same
// length are the same text. Such a call skips hashing the text and the
// connection's name; a text built anew at each call takes the maps.
struct StatementCache
{
    static constexpr std::size_t MaxStatements = 128;
    static constexpr std::size_t RecentSlots = 16;

    struct Recent
    {
        QString sql;
        CachedStatement* statement = nullptr;
    };

    std::unordered_map<QString, std::unordered_map<QString, CachedStatement>> byConnection;
    std::size_t count = 0;
    std::array<Recent, RecentSlots> recent;
    std::size_t nextRecent = 0;

    // The statement kept for this very text object, whatever its connection.
    template <class Accept>
    CachedStatement* recentFor(const QString& sql, Accept accept)
    {
        for (Recent& slot : recent) {
            if (slot.statement && slot.sql.constData() == sql.constData() && slot.sql.size() == sql.size()
                && accept(*slot.statement))
                return slot.statement;
        }
        return nullptr;
    }

    void remember(const QString& sql, CachedStatement* statement)
    {
        for (Recent& slot : recent) {
            if (slot.statement == statement) {
                slot.sql = sql;
                return;
            }
        }
        recent[nextRecent] = {sql, statement};
        nextRecent = (nextRecent + 1) % RecentSlots;
    }

    void forget(const CachedStatement* statement)
    {
        for (Recent& slot : recent) {
            if (slot.statement == statement)
                slot = Recent();
        }
    }

    void clear()
    {
        recent = {};
        byConnection.clear();
        count = 0;
    }
};

// Kept in Qt's thread storage rather than as a C++ thread_local: the storage
// goes while the thread's QThread finishes, before QThread::wait() returns.
// A thread_local went only as the thread itself ended, after the wait: at
// exit the pool's threads are waited out and the application object then
// closes every connection, and both finalized the same statements at once
// (a corrupted heap as the program ended). Made at its first use: a
// program may run queries before main() (a test's child process).
StatementCache& statementCache()
{
    static QThreadStorage<StatementCache> caches;
    return caches.localData();
}

bool stillPrepared(const QSqlQuery& query, const QSqlDatabase& db)
{
    if (!query.driver() || query.driver() != db.driver() || !db.isOpen())
        return false;
    // The SQLite result hands out its statement handle; a null one was finalized.
    return SqliteStatement::handleOf(query) != nullptr;
}

// The cached statement of the text on the connection, prepared when it is
// not cached (or no longer prepared); null when the cached one was run with
// another number of values than `valueCount`.
QSqlQuery* cachedStatement(const QSqlDatabase& db, const QString& sql, qsizetype valueCount)
{
    StatementCache& cache = statementCache();
    // The driver tells the connections apart: each has its own.
    if (CachedStatement* recent = cache.recentFor(
            sql, [&](const CachedStatement& kept) { return stillPrepared(kept.query, db); }))
        return recent->valueCount == valueCount ? &recent->query : nullptr;
    {
        auto& statements = cache.byConnection[db.connectionName()];
        auto found = statements.find(sql);
        if (found != statements.end() && !stillPrepared(found->second.query, db)) {
            cache.forget(&found->second);
            statements.erase(found);
            --cache.count;
            found = statements.end();
        }
        if (found != statements.end()) {
            cache.remember(sql, &found->second);
            return found->second.valueCount == valueCount ? &found->second.query : nullptr;
        }
    }
    QSqlQuery query(db);
    // Its readers go through the rows once, forward: a scrollable query would
    // make Qt's driver set up a cache of 128 rows at every run.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DBException(query.lastError());
    if (cache.count >= StatementCache::MaxStatements)
        cache.clear();
    auto& statements = cache.byConnection[db.connectionName()];
    ++cache.count;
    const auto made = statements.emplace(sql, CachedStatement{std::move(query), valueCount}).first;
    cache.remember(sql, &made->second);
    return &made->second.query;
}

// A second handle of a kept statement, for the caller that reads its rows:
// the handles share the statement and its result, so the statement stays
// prepared in the cache. Qt deprecates copying a query (a copy made by
// mistake shares a result its owner goes on using); sharing is the point
// here, and this is the one place that does it.
QSqlQuery sharedHandle(const QSqlQuery& query)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QSqlQuery(query);
    QT_WARNING_POP
}

} // namespace

QSqlQuery AsyncSQLQuery::execReused(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = DbConnectionManager::instance()->database();
    // Values of another number than before would mix with the previous run's
    // values: such a call runs on a statement of its own, as execHere does.
    QSqlQuery* cached = cachedStatement(db, sql, values.size());
    if (!cached)
        return execHere(sql, values);
    QSqlQuery& query = *cached;
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        throw DBException(error);
    }
    return sharedHandle(query);
}

namespace {

// Sets `statement` to the kept statement of the text on the connection, bound
// straight with the values; false where that is not a SQLite statement of
// that many placeholders.
bool bindKept(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
              std::optional<SqliteStatement>& statement)
{
    if (!AsyncSQLQuery::borrowReused(db, sql, int(values.size()), statement))
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        statement->bind(int(i), values.at(i));
    return true;
}

} // namespace

bool AsyncSQLQuery::readReused(const QString& sql, const QVariantList& values,
                               const std::function<void(SqliteStatement&)>& read)
{
    if (onGuiThread())
        return false;
    std::optional<SqliteStatement> statement;
    if (!bindKept(DbConnectionManager::instance()->database(), sql, values, statement))
        return false;
    read(*statement);
    return true;
}

bool AsyncSQLQuery::borrowReused(const QSqlDatabase& db, const QString& sql, int parameterCount,
                                 std::optional<SqliteStatement>& statement)
{
    QSqlQuery* cached = cachedStatement(db, sql, parameterCount);
    if (!cached || !SqliteStatement::handleOf(*cached))
        return false;
    statement.emplace(*cached);
    if (statement->parameterCount() != parameterCount) {
        statement.reset();
        return false;
    }
    return true;
}

void AsyncSQLQuery::execReusedOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    std::optional<SqliteStatement> statement;
    if (bindKept(db, sql, values, statement)) {
        if (!statement->exec())
            throw DBException(statement->lastError());
        return;
    }
    QSqlQuery* cached = cachedStatement(db, sql, values.size());
    std::optional<QSqlQuery> own;
    if (!cached) {
        own.emplace(db);
        if (!own->prepare(sql))
            throw DBException(own->lastError());
        cached = &*own;
    }
    QSqlQuery& query = *cached;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    const bool ran = query.exec();
    const QSqlError error = query.lastError();
    query.finish();
    if (!ran)
        throw DBException(error);
}

QSqlQuery AsyncSQLQuery::execHere(const QString& sql, const QVariantList& values)
{
    return execOn(DbConnectionManager::instance()->database(), sql, values);
}

QSqlQuery AsyncSQLQuery::execOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DBException(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DBException(query.lastError());
    return query;
}

QFuture<void> AsyncSQLQuery::exec(const QString& sql, const QVariantList& values)
{
    return run([sql, values] { execHere(sql, values).finish(); });
}

bool AsyncSQLQuery::onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
