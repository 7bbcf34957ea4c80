#include "exceptions/dbexception.h"
#include "tempstore.h"
#include "utils/sqlitestatement.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <limits>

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
// SQLite gives back. A surrogate without its pair is stored as "?"; Qt's
// driver hands such a text to SQLite as UTF-16, whose conversion takes the
// character after the surrogate into it.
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
        {"ascii text", QVariant(QStringLiteral("pending\t\x7f")), "text", QStringLiteral("pending\t\x7f")},
        {"long ascii text", QVariant(QString(300, QLatin1Char('a'))), "text", QString(300, QLatin1Char('a'))},
        {"long text", QVariant(QString(300, QChar(0x0429))), "text", QString(300, QChar(0x0429))},
        {"ascii text with a zero", QVariant(QString::fromUtf16(u"a\0b", 3)), "text", QString::fromUtf16(u"a\0b", 3)},
        {"text with a pair of surrogates", QVariant(QStringLiteral("Суп 🍲")), "text", QStringLiteral("Суп 🍲")},
        // The character after a surrogate without its pair is kept.
        {"surrogate without its pair", QVariant(QString::fromUtf16(u"Щ\xD800" u"b", 3)), "text",
         QStringLiteral("Щ?b")},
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
        if (c.stored.isValid()) {
            EXPECT_EQ(stored.toString(), c.stored.toString()) << c.name;
            if (c.stored.typeId() == QMetaType::QString) {
                EXPECT_EQ(store.scalar("SELECT hex(v) FROM t WHERE k = ?", {i}).toString(),
                          QString::fromLatin1(c.stored.toString().toUtf8().toHex().toUpper())) << c.name;
            }
        }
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

// A row read straight from a statement that a QSqlQuery keeps prepared gives
// every column as Qt's driver gives it: the same type, NULL-ness and value
// (integers of 64 bits, reals, texts beyond ASCII, empty texts and blobs
// apart from NULL), and the same column names.
TEST_F(SqliteStatementTest, RowsReadAsTheQtDriverGivesThem)
{
    struct Case
    {
        const char* name;
        QVariant stored;
    };
    const QList<Case> cases = {
        {"null", QVariant()},
        {"integer", QVariant(42)},
        {"big integer", QVariant(Q_INT64_C(9007199254740993))},
        {"smallest integer", QVariant(std::numeric_limits<qint64>::min())},
        {"real", QVariant(2.5)},
        {"whole real", QVariant(12.0)},
        {"text", QVariant(QStringLiteral("Борщ «Украинский» ✓"))},
        {"ascii text", QVariant(QStringLiteral("no onions\x7f\x01"))},
        {"long ascii text", QVariant(QString(300, QLatin1Char('z')))},
        {"empty text", QVariant(QStringLiteral(""))},
        {"text with a zero", QVariant(QString::fromUtf16(u"a\0b", 3))},
        {"blob", QVariant(QByteArray("\x00\xff\x01", 3))},
        {"empty blob", QVariant(QByteArray(""))},
    };
    {
        SqliteStatement insert(store.db(), "INSERT INTO t (k, v) VALUES (?, ?)");
        for (int i = 0; i < cases.size(); ++i) {
            insert.bind(0, i);
            insert.bind(1, cases.at(i).stored);
            ASSERT_TRUE(insert.exec()) << cases.at(i).name;
        }
    }
    store.exec("UPDATE t SET v = CAST('' AS BLOB) WHERE k = ?", {int(cases.size()) - 1});

    const QString sql = QStringLiteral("SELECT v, v AS \"Mixed\"\"Case\", k AS \"t.k\", typeof(v), k + 0.5 FROM t"
                                       " WHERE k = ?");
    QSqlQuery viaQt(store.db());
    viaQt.setForwardOnly(true);
    ASSERT_TRUE(viaQt.prepare(sql));
    QSqlQuery kept(store.db());
    ASSERT_TRUE(kept.prepare(sql));
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).name);
        viaQt.addBindValue(i);
        ASSERT_TRUE(viaQt.exec());
        ASSERT_TRUE(viaQt.next());
        SqliteStatement direct(kept);
        direct.bind(0, i);
        ASSERT_TRUE(direct.next());
        const QSqlRecord record = viaQt.record();
        ASSERT_EQ(direct.columnCount(), record.count());
        for (int c = 0; c < record.count(); ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(direct.columnName(c), record.fieldName(c));
            const QVariant expected = viaQt.value(c);
            const QVariant actual = direct.value(c);
            EXPECT_EQ(actual.metaType(), expected.metaType()) << actual.typeName() << " " << expected.typeName();
            EXPECT_EQ(actual.isNull(), expected.isNull());
            EXPECT_EQ(direct.isNull(c), viaQt.isNull(c));
            EXPECT_EQ(actual, expected);
            if (expected.typeId() == QMetaType::QString) {
                EXPECT_EQ(actual.toString().isNull(), expected.toString().isNull());
            }
            // The typed reads give what value() gives for the storage class.
            switch (direct.columnType(c)) {
            case SqliteStatement::Type::Null:
                EXPECT_TRUE(expected.isNull());
                break;
            case SqliteStatement::Type::Integer:
                EXPECT_EQ(QVariant(qlonglong(direct.int64At(c))), expected);
                break;
            case SqliteStatement::Type::Float:
                EXPECT_EQ(QVariant(direct.doubleAt(c)), expected);
                break;
            case SqliteStatement::Type::Text:
                EXPECT_EQ(QVariant(direct.textAt(c)), expected);
                EXPECT_FALSE(direct.textAt(c).isNull());
                break;
            case SqliteStatement::Type::Blob:
                EXPECT_EQ(expected.typeId(), QMetaType::QByteArray);
                break;
            }
            if (expected.typeId() == QMetaType::QByteArray) {
                EXPECT_EQ(actual.toByteArray().isNull(), expected.toByteArray().isNull());
            }
        }
        EXPECT_FALSE(direct.next());
        viaQt.finish();
    }
    // A column out of range reads as QSqlQuery reads it.
    SqliteStatement direct(kept);
    direct.bind(0, 1);
    ASSERT_TRUE(direct.next());
    EXPECT_FALSE(direct.value(99).isValid());
    EXPECT_TRUE(direct.isNull(99));
    EXPECT_EQ(direct.columnType(99), SqliteStatement::Type::Null);
}

// A statement that fails while it runs, straight or through Qt's driver,
// fails with the same error (type, texts, SQLite's code): a write refused by
// a constraint, and a read whose value cannot be computed, at the first row
// or at a later one (the read then ends with the failure, not with fewer rows).
TEST_F(SqliteStatementTest, FailuresCarryTheQtDriversError)
{
    store.exec("CREATE TABLE u (k INTEGER NOT NULL, v TEXT UNIQUE)");
    store.exec("INSERT INTO u (k, v) VALUES (1, 'taken')");
    struct Case
    {
        const char* name;
        const char* sql;
        QVariantList values;
    };
    const QList<Case> writes = {
        {"unique", "INSERT INTO u (k, v) VALUES (?, ?)", {2, QStringLiteral("taken")}},
        {"not null", "INSERT INTO u (k, v) VALUES (?, ?)", {QVariant(), QStringLiteral("free")}},
    };
    for (const Case& write : writes) {
        SCOPED_TRACE(write.name);
        QSqlQuery viaQt(store.db());
        ASSERT_TRUE(viaQt.prepare(QString::fromLatin1(write.sql)));
        for (const QVariant& value : write.values)
            viaQt.addBindValue(value);
        ASSERT_FALSE(viaQt.exec());
        QSqlQuery kept(store.db());
        ASSERT_TRUE(kept.prepare(QString::fromLatin1(write.sql)));
        SqliteStatement direct(kept);
        for (int i = 0; i < write.values.size(); ++i)
            direct.bind(i, write.values.at(i));
        ASSERT_FALSE(direct.exec());
        EXPECT_EQ(direct.lastError().type(), viaQt.lastError().type());
        EXPECT_EQ(direct.lastError().driverText(), viaQt.lastError().driverText());
        EXPECT_EQ(direct.lastError().databaseText(), viaQt.lastError().databaseText());
        EXPECT_EQ(direct.lastError().nativeErrorCode(), viaQt.lastError().nativeErrorCode());
    }

    // abs() of the smallest integer overflows: its row fails.
    store.exec("INSERT INTO u (k, v) VALUES (3, 'y'), (?, 'x')", {std::numeric_limits<qint64>::min()});
    const QString firstFails = QStringLiteral("SELECT abs(k) FROM u WHERE k <> ? ORDER BY k");
    QSqlQuery viaQt(store.db());
    ASSERT_TRUE(viaQt.prepare(firstFails));
    viaQt.addBindValue(1);
    ASSERT_FALSE(viaQt.exec()); // the first row is read inside exec
    QSqlQuery kept(store.db());
    ASSERT_TRUE(kept.prepare(firstFails));
    {
        SqliteStatement direct(kept);
        direct.bind(0, 1);
        try {
            direct.next();
            ADD_FAILURE() << "no failure";
        } catch (const DBException& failure) {
            EXPECT_EQ(failure.error().type(), viaQt.lastError().type());
            EXPECT_EQ(failure.error().driverText(), viaQt.lastError().driverText());
            EXPECT_EQ(failure.error().databaseText(), viaQt.lastError().databaseText());
            EXPECT_EQ(failure.error().nativeErrorCode(), viaQt.lastError().nativeErrorCode());
        }
        // The statement runs again after the failure.
        direct.bind(0, std::numeric_limits<qint64>::min());
        ASSERT_TRUE(direct.next());
        EXPECT_EQ(direct.value(0), QVariant(qlonglong(1)));
    }
    QSqlQuery laterFails(store.db());
    // Rows in the order they were stored: k = 3 before the smallest integer.
    ASSERT_TRUE(laterFails.prepare(QStringLiteral("SELECT abs(k) FROM u WHERE k <> ?")));
    SqliteStatement direct(laterFails);
    direct.bind(0, 1);
    ASSERT_TRUE(direct.next());
    EXPECT_EQ(direct.value(0), QVariant(qlonglong(3)));
    EXPECT_THROW(direct.next(), DBException);
}

TEST_F(SqliteStatementTest, BadStatementOrConnectionThrows)
{
    EXPECT_THROW(SqliteStatement(store.db(), "INSERT INTO no_such_table (k) VALUES (?)"), DBException);
    EXPECT_THROW(SqliteStatement(QSqlDatabase(), "SELECT 1"), DBException);
    EXPECT_THROW(SqliteStatement(QSqlQuery(store.db())), DBException); // nothing prepared
}

} // namespace
