// The benchmarks' floors (bench/benchfixture.h) write the store through the
// sqlite3 library itself: their connection runs the pragmas the terminal's
// own connections run, so that a floor pays what the terminal pays.

#include "benchfixture.h"
#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

TEST(BenchFloorStore, OpensTheStoreWithTheTerminalsPragmas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("floor.db"));
    const char* const pragmas[] = {"busy_timeout", "journal_mode", "journal_size_limit"};

    QStringList terminal;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("terminal"));
        db.setDatabaseName(path);
        ASSERT_TRUE(DbConnectionManager::openConfigured(db));
        for (const char* pragma : pragmas) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))) && query.next()) << pragma;
            terminal << query.value(0).toString();
        }
        db.close();
    }
    // removeDatabase wants no QSqlDatabase or query of that name left, hence the block above that
    // ends their lives first.
    QSqlDatabase::removeDatabase(QStringLiteral("terminal"));

    const bench::Sqlite api;
    sqlite3* floor = api.openStore(path);
    for (qsizetype at = 0; at < qsizetype(std::size(pragmas)); ++at) {
        SCOPED_TRACE(pragmas[at]);
        sqlite3_stmt* statement = nullptr;
        const QByteArray sql = QByteArrayLiteral("PRAGMA ") + pragmas[at];
        // -1 lets sqlite3 read the text up to its terminating zero, which constData() provides.
        ASSERT_EQ(api.prepare_v2(floor, sql.constData(), -1, &statement, nullptr), SQLITE_OK);
        ASSERT_EQ(api.step(statement), SQLITE_ROW);
        const QString value = QString::fromUtf8(reinterpret_cast<const char*>(api.column_text(statement, 0)));
        // column_text's memory belongs to the statement, so the value is copied into a QString
        // before finalize.
        api.finalize(statement);
        EXPECT_EQ(value.toStdString(), terminal.at(at).toStdString());
    }
    api.close(floor);
    EXPECT_EQ(terminal.at(2).toLongLong(), DbConnectionManager::WalSizeLimitBytes);
}

} // namespace
