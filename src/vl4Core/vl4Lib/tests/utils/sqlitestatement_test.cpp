#include "exceptions/dbexception.h"
#include "tempstore.h"
#include "utils/sqlitestatement.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSqlQuery>
#include <QUuid>

namespace {

class SqliteStatementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.exec("CREATE TABLE t (k INTEGER, v, UNIQUE (k) ON CONFLICT REPLACE)");
        store.exec("CREATE TABLE strict_t (k INTEGER NOT NULL, v TEXT NOT NULL)");
    }

    TempStore store;
};

// Each value is stored as Qt's driver stores it: the SQL type and the text
// SQLite gives back.
TEST_F(SqliteStatementTest, BindsValuesAsTheQtDriverDoes)
{
    struct Case
    {
        const char* name;
        QVariant value;
        const char* type;
        QVariant stored;
    };
    const QList<Case> cases = {
        {"invalid", QVariant(), "null", QVariant()},
        {"null text", QVariant(QString()), "null", QVariant()},
        {"empty text", QVariant(QStringLiteral("")), "text", QStringLiteral("")},
        {"text", QVariant(QStringLiteral("Щи, O'Brien")), "text", QStringLiteral("Щи, O'Brien")},
        {"null bytes", QVariant(QByteArray()), "null", QVariant()},
        {"bytes", QVariant(QByteArray("\x01\x00\x02", 3)), "blob", QByteArray("\x01\x00\x02", 3)},
        {"bool", QVariant(true), "integer", 1},
        {"int", QVariant(-7), "integer", -7},
        {"long long", QVariant(Q_INT64_C(9007199254740993)), "integer", Q_INT64_C(9007199254740993)},
        {"double", QVariant(1.5), "real", 1.5},
        {"null uuid", QVariant(QUuid()), "null", QVariant()},
    };
    SqliteStatement statement(store.db(), "INSERT INTO t (k, v) VALUES (?, ?)");
    ASSERT_EQ(statement.parameterCount(), 2);
    for (int i = 0; i < cases.size(); ++i) {
        statement.bind(0, i);
        statement.bind(1, cases.at(i).value);
        ASSERT_TRUE(statement.exec()) << cases.at(i).name;
    }
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        EXPECT_EQ(store.scalar("SELECT typeof(v) FROM t WHERE k = ?", {i}).toString(), QLatin1String(c.type)) << c.name;
        const QVariant stored = store.scalar("SELECT v FROM t WHERE k = ?", {i});
        if (c.stored.isValid())
            EXPECT_EQ(stored.toString(), c.stored.toString()) << c.name;
        else
            EXPECT_TRUE(stored.isNull()) << c.name;
    }
}

// A refused row fails with SQLite's code and message; the statement goes on
// with the next row, and what it wrote belongs to the caller's transaction.
TEST_F(SqliteStatementTest, RefusedRowFailsAloneInsideTheCallersTransaction)
{
    QSqlDatabase db = store.db();
    ASSERT_TRUE(db.transaction());
    {
        SqliteStatement statement(db, "INSERT INTO strict_t (k, v) VALUES (?, ?)");
        statement.bind(0, 1);
        statement.bind(1, QStringLiteral("a"));
        EXPECT_TRUE(statement.exec());
        statement.bind(0, 2);
        statement.bind(1, QString()); // NULL into NOT NULL
        EXPECT_FALSE(statement.exec());
        EXPECT_EQ(statement.lastError().nativeErrorCode().toInt() & 0xff, 19); // SQLITE_CONSTRAINT
        EXPECT_TRUE(statement.lastError().databaseText().contains("NOT NULL")) << statement.lastError().text().toStdString();
        // The values of a run do not carry over to the next one.
        statement.bind(0, 3);
        EXPECT_FALSE(statement.exec());
        statement.bind(0, 3);
        statement.bind(1, QStringLiteral("c"));
        EXPECT_TRUE(statement.exec());
        EXPECT_FALSE(statement.lastError().isValid());
    }
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM strict_t").toInt(), 2);
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM strict_t").toInt(), 0);
}

TEST_F(SqliteStatementTest, BadStatementOrConnectionThrows)
{
    EXPECT_THROW(SqliteStatement(store.db(), "INSERT INTO no_such_table (k) VALUES (?)"), DBException);
    EXPECT_THROW(SqliteStatement(QSqlDatabase(), "SELECT 1"), DBException);
}

} // namespace
