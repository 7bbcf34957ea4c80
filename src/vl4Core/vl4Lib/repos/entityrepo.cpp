#include "repos/entityrepo.h"

#include "api/asyncsqlquery.h"
#include "entities/syncentity.h"
#include "exceptions/dbexception.h"
#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>

#include <functional>
#include <optional>

#include <sqlite3.h>

namespace {

DBException statementError(const QString& text)
{
    return DBException(QSqlError(QString(), text, QSqlError::StatementError));
}

// A name from a record class, quoted as an identifier.
QString identifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

QString columnList(const QStringList& columns)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString& column : columns)
        quoted << identifier(column);
    return quoted.join(QStringLiteral(", "));
}

// "(?, ?, ?)" for the given number of values.
QString tuple(qsizetype width)
{
    QString text;
    text.reserve(width * 3 + 2);
    text += QLatin1Char('(');
    for (qsizetype i = 0; i < width; ++i) {
        if (i)
            text += QLatin1String(", ");
        text += QLatin1Char('?');
    }
    text += QLatin1Char(')');
    return text;
}

QString insertStatement(const QString& table, const QStringList& columns, qsizetype rowCount)
{
    const QString row = tuple(columns.size());
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(identifier(table), columnList(columns));
    sql.reserve(sql.size() + rowCount * (row.size() + 2));
    for (qsizetype i = 0; i < rowCount; ++i) {
        if (i)
            sql += QLatin1String(", ");
        sql += row;
    }
    return sql;
}

// The one-row insert of a table's columns, its text built once per thread.
QString singleRowInsert(const QString& table, const QStringList& columns)
{
    thread_local QHash<QString, QString> texts;
    const QString key = table + QLatin1Char('\n') + QString::number(columns.size());
    auto found = texts.constFind(key);
    if (found == texts.constEnd() || found.value().isEmpty()) {
        if (texts.size() > 256)
            texts.clear();
        found = texts.insert(key, insertStatement(table, columns, 1));
    }
    return found.value();
}

// Runs a body of several statements as one unit: a transaction of its own
// (BEGIN IMMEDIATE) when the connection has none open, otherwise a savepoint
// inside the caller's transaction.
void atomically(const QSqlDatabase& db, const std::function<void()>& body)
{
    static const QString savepoint = QStringLiteral("entity_repo");
    static const QString beginSavepoint = QStringLiteral("SAVEPOINT ") + savepoint;
    static const QString releaseSavepoint = QStringLiteral("RELEASE ") + savepoint;
    // The statements of the unit run on the ones the thread keeps prepared:
    // inside a received batch, parsing them anew for every table cost more
    // than the table's own writes.
    bool ownTransaction = false;
    if (sqlite3* handle = SqliteStatement::handleOf(db)) {
        ownTransaction = sqlite3_get_autocommit(handle) != 0;
        AsyncSQLQuery::execReusedOn(db, ownTransaction ? QStringLiteral("BEGIN IMMEDIATE") : beginSavepoint, {});
    } else {
        QSqlQuery begin(db);
        ownTransaction = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!ownTransaction) {
            // SQLITE_ERROR: a transaction is already open on this connection.
            if (begin.lastError().nativeErrorCode() != QLatin1String("1"))
                throw DBException(begin.lastError());
            AsyncSQLQuery::execOn(db, beginSavepoint);
        }
    }
    try {
        body();
    } catch (...) {
        QSqlQuery undo(db);
        if (ownTransaction) {
            undo.exec(QStringLiteral("ROLLBACK"));
        } else {
            undo.exec(QStringLiteral("ROLLBACK TO ") + savepoint);
            undo.exec(QStringLiteral("RELEASE ") + savepoint);
        }
        throw;
    }
    if (ownTransaction) {
        QSqlQuery commit(db);
        if (!commit.exec(QStringLiteral("COMMIT"))) {
            const QSqlError error = commit.lastError();
            commit.exec(QStringLiteral("ROLLBACK"));
            throw DBException(error);
        }
    } else {
        AsyncSQLQuery::execReusedOn(db, releaseSavepoint, {});
    }
}

bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

} // namespace

void EntityRepo::mergeRowsOn(const QSqlDatabase& db, const Rows& rows)
{
    const qsizetype width = rows.columns.size();
    const qsizetype key = rows.columns.indexOf(rows.mergeOn);
    if (key < 0)
        throw statementError(QStringLiteral("%1: no column %2 to merge on").arg(rows.table, rows.mergeOn));
    // The stored row takes the named columns (the key itself at least, so
    // that the update tells whether the row is stored); a row not stored is
    // inserted whole. An update, not an insert over it: the insert would
    // replace the row, and would be refused by a NOT NULL column the
    // received row leaves to the stored one.
    // A column of `keepAsStored` keeps its stored value where the bound one
    // is what the record reads from it: the same once a NULL is taken for
    // the empty value (its value bound twice). Plain placeholders only: a
    // statement with numbered ones (?1) was never borrowed from the kept
    // ones and was prepared anew at every run, which for a wide table's
    // update cost a flow's write as much again as the write itself.
    QStringList assignments;
    QList<qsizetype> bound; // the column of each placeholder, in order
    for (qsizetype i = 0; i < width; ++i) {
        const QString& name = rows.columns.at(i);
        if (i == key || (!rows.mergeColumns.isEmpty() && !rows.mergeColumns.contains(name)))
            continue;
        const QString column = identifier(name);
        const auto empty = rows.keepAsStored.constFind(name);
        if (empty == rows.keepAsStored.constEnd()) {
            assignments << column + QLatin1String(" = ?");
            bound << i;
        } else {
            assignments << QStringLiteral("%1 = CASE WHEN IFNULL(%1, %2) IS IFNULL(?, %2) THEN %1 ELSE ? END")
                               .arg(column, empty.value());
            bound << i << i;
        }
    }
    if (assignments.isEmpty())
        assignments << identifier(rows.mergeOn) + QLatin1String(" = ") + identifier(rows.mergeOn);
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                               .arg(identifier(rows.table), assignments.join(QLatin1String(", ")),
                                    identifier(rows.mergeOn));
    // Both statements are the ones the thread keeps prepared (a received
    // change is mostly one row: preparing a wide table's update or insert
    // costs more than running it), each borrowed only while it runs.
    const QString insert = singleRowInsert(rows.table, rows.columns);
    const auto runKept = [&db](const QString& sql, int parameters, const std::function<void(SqliteStatement&)>& bind) {
        std::optional<SqliteStatement> statement;
        if (!AsyncSQLQuery::borrowReused(db, sql, parameters, statement))
            statement.emplace(db, sql);
        bind(*statement);
        if (!statement->exec())
            throw DBException(statement->lastError());
        return statement->changes();
    };
    atomically(db, [&] {
        for (qsizetype row = 0; row < rows.rowCount; ++row) {
            const QVariantList values = rows.values(row);
            if (values.size() != width)
                throw statementError(
                    QStringLiteral("%1: %2 values for %3 columns").arg(rows.table).arg(values.size()).arg(width));
            const int updated = runKept(update, int(bound.size()) + 1, [&](SqliteStatement& updating) {
                int at = 0;
                for (const qsizetype column : std::as_const(bound))
                    updating.bind(at++, values.at(column));
                updating.bind(at, values.at(key));
            });
            if (updated > 0)
                continue;
            runKept(insert, int(width), [&](SqliteStatement& inserting) {
                for (qsizetype i = 0; i < width; ++i)
                    inserting.bind(int(i), values.at(i));
            });
        }
    });
}

QFuture<void> EntityRepo::failed(const QString& reason)
{
    return AsyncSQLQuery::runHere([&] { throw statementError(reason); });
}

void EntityRepo::insertRowsOn(const QSqlDatabase& db, const Rows& rows)
{
    if (rows.rowCount == 0)
        return;
    if (rows.table.isEmpty() || rows.columns.isEmpty() || !rows.values)
        throw statementError(QStringLiteral("a record without table or columns"));
    if (!rows.mergeOn.isEmpty()) {
        mergeRowsOn(db, rows);
        return;
    }

    const qsizetype width = rows.columns.size();
    // The values of one row, checked against the columns.
    const auto valuesOf = [&](qsizetype row) {
        QVariantList values = rows.values(row);
        if (values.size() != width)
            throw statementError(
                QStringLiteral("%1: %2 values for %3 columns").arg(rows.table).arg(values.size()).arg(width));
        return values;
    };
    // Binds `count` rows from `first` on as the statement's values.
    const auto bindRows = [&](QSqlQuery& query, qsizetype first, qsizetype count) {
        int index = 0;
        for (qsizetype row = first; row < first + count; ++row) {
            const QVariantList values = valuesOf(row);
            for (const QVariant& value : values)
                query.bindValue(index++, value);
        }
    };
    const auto prepared = [&](qsizetype count) {
        QSqlQuery query(db);
        if (!query.prepare(insertStatement(rows.table, rows.columns, count)))
            throw DBException(query.lastError());
        return query;
    };
    const auto run = [](QSqlQuery& query) {
        if (!query.exec())
            throw DBException(query.lastError());
    };

    const qsizetype perStatement = qMax<qsizetype>(1, MaxBoundValues / width);
    if (rows.rowCount == 1) {
        // The flows' usual write: one row, on the statement of its table
        // prepared once per thread and connection.
        AsyncSQLQuery::execReusedOn(db, singleRowInsert(rows.table, rows.columns), valuesOf(0));
        return;
    }
    if (rows.rowCount <= perStatement) {
        QSqlQuery query = prepared(rows.rowCount);
        bindRows(query, 0, rows.rowCount);
        run(query);
        return;
    }

    // A long list: one single-row statement prepared once on the connection
    // itself and run again row after row, in list order, inside one
    // transaction. Its values are bound straight through SQLite: binding a
    // value through Qt costs more than SQLite's whole work on it.
    atomically(db, [&] {
        SqliteStatement statement(db, insertStatement(rows.table, rows.columns, 1));
        for (qsizetype row = 0; row < rows.rowCount; ++row) {
            const QVariantList values = valuesOf(row);
            for (qsizetype i = 0; i < width; ++i)
                statement.bind(int(i), values.at(i));
            if (!statement.exec())
                throw DBException(statement.lastError());
        }
    });
}

QFuture<void> EntityRepo::insertRows(Rows rows)
{
    if (rows.rowCount == 0)
        return QtFuture::makeReadyFuture();
    return AsyncSQLQuery::run([rows = std::move(rows)] { insertRowsOn(DbConnectionManager::instance()->database(), rows); });
}

QFuture<void> EntityRepo::insert(const QList<SyncEntity*>& records)
{
    if (records.isEmpty())
        return failed(QStringLiteral("no record to insert"));
    QString table;
    QStringList columns;
    QVariantList values;
    for (const SyncEntity* record : records) {
        if (!record)
            return failed(QStringLiteral("a null record"));
        if (table.isEmpty()) {
            table = record->tableName();
            columns = record->columns();
        } else if (record->tableName() != table || record->columns() != columns) {
            return failed(QStringLiteral("records of different tables in one insert"));
        }
        const QVariantList row = record->sqlValues();
        if (row.size() != columns.size())
            return failed(QStringLiteral("%1: %2 values for %3 columns").arg(table).arg(row.size()).arg(columns.size()));
        values << row;
    }
    if (table.isEmpty() || columns.isEmpty() || values.size() > MaxBoundValues)
        return failed(QStringLiteral("%1: cannot insert %2 rows in one statement").arg(table).arg(records.size()));
    return AsyncSQLQuery::exec(insertStatement(table, columns, records.size()), values);
}

QFuture<void> EntityRepo::updateRow(const QString& table, const QStringList& columns, QVariantList values,
                                    const QString& uuid)
{
    if (columns.isEmpty() || values.size() != columns.size())
        return failed(QStringLiteral("%1: %2 values for %3 columns").arg(table).arg(values.size()).arg(columns.size()));
    if (!columns.contains(QStringLiteral("uuid")))
        return failed(QStringLiteral("%1: the record has no uuid column").arg(table));
    const QString sql = QStringLiteral("UPDATE %1 SET (%2) = %3 WHERE uuid = ?")
                            .arg(identifier(table), columnList(columns), tuple(columns.size()));
    values << (uuid.isNull() ? QStringLiteral("") : uuid);
    return AsyncSQLQuery::exec(sql, values);
}

QString EntityRepo::terminalUserSelect(const QString& table)
{
    if (!isPlainIdentifier(table))
        return QString();
    return QStringLiteral("SELECT * FROM %1 WHERE deleted_at IS NULL AND (terminal_user_id = ? OR terminal_user_id IS NULL);")
        .arg(identifier(table));
}

QFuture<void> EntityRepo::removeDeleted(const QString& table)
{
    if (!isPlainIdentifier(table))
        return failed(QStringLiteral("not a table name: %1").arg(table));
    return AsyncSQLQuery::exec(QStringLiteral("DELETE FROM %1 WHERE deleted_at IS NOT NULL;").arg(identifier(table)));
}

void EntityRepo::deleteOrderWithContent(const QSqlDatabase& db, const QString& orderUuid)
{
    // Children first, the order last; every statement binds the order uuid.
    static const QString receipts = QStringLiteral("SELECT uuid FROM receipt WHERE order_uuid = ?");
    static const QString items = QStringLiteral("SELECT ri.uuid FROM receipt_item ri "
                                                "JOIN receipt r ON r.uuid = ri.receipt_uuid WHERE r.order_uuid = ?");
    static const QString bookings = QStringLiteral("SELECT uuid FROM table_booking WHERE order_uuid = ?");
    static const QStringList statements = {
        QStringLiteral("DELETE FROM receipt_item_recipe_change WHERE receipt_item_uuid IN (%1)").arg(items),
        QStringLiteral("DELETE FROM receipt_item_status_at WHERE receipt_item_uuid IN (%1)").arg(items),
        QStringLiteral("DELETE FROM keg_action WHERE receipt_item_uuid IN (%1)").arg(items),
        QStringLiteral("DELETE FROM receipt_payment WHERE receipt_uuid IN (%1)").arg(receipts),
        QStringLiteral("DELETE FROM receipt_fiscal WHERE receipt_uuid IN (%1)").arg(receipts),
        QStringLiteral("DELETE FROM receipt_item WHERE receipt_uuid IN (%1)").arg(receipts),
        QStringLiteral("DELETE FROM receipt WHERE order_uuid = ?"),
        QStringLiteral("DELETE FROM table_booking_to_table WHERE table_booking_uuid IN (%1)").arg(bookings),
        QStringLiteral("DELETE FROM table_booking WHERE order_uuid = ?"),
        QStringLiteral("DELETE FROM `order` WHERE uuid = ?"),
    };
    const QString uuid = orderUuid.isNull() ? QStringLiteral("") : orderUuid;
    atomically(db, [&] {
        for (const QString& sql : statements)
            AsyncSQLQuery::execOn(db, sql, {uuid});
    });
}

QFuture<void> EntityRepo::deleteOrderWithContent(const QString& orderUuid)
{
    return AsyncSQLQuery::run([orderUuid] { deleteOrderWithContent(DbConnectionManager::instance()->database(), orderUuid); });
}

void EntityRepo::setConfigValue(const QString& key, const QVariant& value)
{
    QSqlQuery query(DbConnectionManager::instance()->database());
    if (!query.prepare(QStringLiteral("INSERT INTO config (key, value, updated_at) VALUES (:key, :value, :updated_at)")))
        throw DBException(query.lastError());
    query.bindValue(QStringLiteral(":key"), key.isNull() ? QStringLiteral("") : key);
    query.bindValue(QStringLiteral(":value"), value);
    query.bindValue(QStringLiteral(":updated_at"), QDateTime::currentSecsSinceEpoch());
    if (!query.exec())
        throw DBException(query.lastError());
}

QString EntityRepo::configValue(const QString& key)
{
    QSqlQuery query(DbConnectionManager::instance()->database());
    if (!query.prepare(QStringLiteral("SELECT value FROM config WHERE key = :key ")))
        throw DBException(query.lastError());
    query.bindValue(QStringLiteral(":key"), key.isNull() ? QStringLiteral("") : key);
    if (!query.exec())
        throw DBException(query.lastError());
    if (!query.next())
        return QString();
    return query.value(0).toString();
}
