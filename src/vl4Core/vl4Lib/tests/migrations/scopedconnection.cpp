/*
 * Opens a SQLite file under a connection name unique in the process, so that several can be open
 * side by side, and takes it out of Qt's registry at the end. The object keeps only the name, and
 * db() looks the connection up by it. Errors become test failures and are not returned to the
 * caller.
 */
#include "scopedconnection.h"

#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Relaxed ordering is enough: the numbers only have to differ.
QAtomicInt counter;
}

ScopedConnection::ScopedConnection(const QString& path)
    : m_name(QStringLiteral("migrations-test-%1").arg(counter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    EXPECT_TRUE(DbConnectionManager::openConfigured(db)) << db.lastError().text().toStdString();
}

ScopedConnection::~ScopedConnection()
{
    {
        // This handle must be gone before removeDatabase, hence the inner block.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScopedConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

// Values bind to the placeholders in order. A statement that fails to prepare is not executed.
void ScopedConnection::exec(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(db());
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant& value : values)
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString() << " in " << sql.toStdString();
}

// A failing query marks the test as failed and still returns a list, which is then empty.
QStringList ScopedConnection::column(const QString& sql, const QVariantList& values) const
{
    QStringList result;
    QSqlQuery query(db());
    EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant& value : values)
        query.addBindValue(value);
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString() << " in " << sql.toStdString();
    while (query.next())
        result << (query.isNull(0) ? QStringLiteral("<null>") : query.value(0).toString());
    return result;
}
