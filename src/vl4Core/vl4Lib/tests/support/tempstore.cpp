/*
 * Opens a SQLite file in the object's temporary folder as Qt's default connection, hands its
 * settings to DbConnectionManager, and runs test SQL on it with bound values. Connections are
 * looked up by name on each call, not kept as members, since removeDatabase() wants the handles
 * and queries on a connection gone first. The destructor and WriteHold::release() therefore end
 * their handle's scope before they remove it.
 */
#include "tempstore.h"

#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

TempStore::TempStore()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setHostName(QStringLiteral("velmora"));
    db.setDatabaseName(path());
    DbConnectionManager::instance()->setDatabaseSettings(db);
    EXPECT_TRUE(DbConnectionManager::openConfigured(db)) << db.lastError().text().toStdString();
}

TempStore::~TempStore()
{
    {
        // The false stops database() from opening a closed connection only to close it again.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

QString TempStore::path() const
{
    return m_dir.filePath(QStringLiteral("point.db"));
}

QSqlDatabase TempStore::db() const
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection));
}

void TempStore::exec(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(db());
    // A failed ASSERT returns from this function only: the test is marked failed, but its caller
    // goes on.
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant& value : values)
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString() << " in " << sql.toStdString();
}

QVariant TempStore::scalar(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(db());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A failed query and an empty result both give the invalid variant, and neither fails the
    // test.
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

QStringList TempStore::column(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    QStringList out;
    // A failed query gives an empty list, as a query without rows does.
    if (query.exec())
        while (query.next())
            out << query.value(0).toString();
    return out;
}

std::pair<QString, QVariantList> TempStore::insertStatement(const QString& table, const QVariantMap& row)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    // One pass fills all three lists, so each value stays level with its column. The map iterates
    // in key order: name = "a" and id = 1 give (`id`, `name`) VALUES (?, ?) with 1, "a".
    for (auto it = row.begin(); it != row.end(); ++it) {
        columns << QStringLiteral("`%1`").arg(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    return {QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values};
}

void TempStore::insertRow(const QString& table, const QVariantMap& row) const
{
    const auto [sql, values] = insertStatement(table, row);
    exec(sql, values);
}

TempStore::WriteHold::WriteHold(const TempStore& store)
{
    // Numbers the connection names, because a second connection added under the same name would
    // replace the first.
    static int made = 0;
    m_name = QStringLiteral("write-hold-%1").arg(++made);
    QSqlDatabase hold = QSqlDatabase::cloneDatabase(store.db(), m_name);
    // BEGIN IMMEDIATE takes the write lock now; a plain BEGIN would leave it until the first
    // write.
    m_held = hold.open() && QSqlQuery(hold).exec(QStringLiteral("BEGIN IMMEDIATE"));
    EXPECT_TRUE(m_held) << "the store's write lock: " << hold.lastError().text().toStdString();
}

TempStore::WriteHold::~WriteHold()
{
    release();
}

void TempStore::WriteHold::release()
{
    // The empty name marks a finished release, so the destructor does nothing after an explicit
    // call.
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase hold = QSqlDatabase::database(m_name, false);
        if (m_held)
            EXPECT_TRUE(QSqlQuery(hold).exec(QStringLiteral("ROLLBACK")));
        hold.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_held = false;
}
