/*
 * Checks that a pull reply is applied to the store whole or not at all, even when the process dies
 * midway. The test binary starts itself again with an environment variable naming the store; a
 * static initialiser notices it, applies the reply and exits before any test runs. The parent
 * follows the child through the lines it prints, kills it at a chosen table or lets it finish, and
 * then reads the same store file.
 */
#include "cloudsynctestutil.h"
#include "services/syncdb/syncreplywriter.h"
#include "tempstore.h"
#include "utils/dbconnectionmanager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>

#include <cstdio>
#include <cstdlib>

using namespace cloudsynctest;

namespace {

// The test binary started with this variable set (to a store path) applies a
// big pull reply to that store and exits, printing "TABLE <name>" as each
// table starts and "DONE" once committed.
const char* const ChildVariable = "VL_CLOUDSYNC_APPLY_CHILD";
// Large enough that the child still has tens of thousands of rows to write when the parent reads a
// TABLE line and kills it; with few rows it could finish first.
constexpr int RowsPerTable = 30000;
const QStringList ChildTables{"client", "menu", "order"};

// Ids run from 1 without gaps, so for i = 3 the menu row is "m-3", "Dish 3", price 30. The menu
// row for i = 1 has the id and uuid of the row the test stores beforehand.
QJsonObject bigReply()
{
    QJsonArray clients;
    QJsonArray menus;
    QJsonArray orders;
    for (int i = 1; i <= RowsPerTable; ++i) {
        const QString n = QString::number(i);
        clients.append(QJsonObject{{"id", i}, {"uuid", "c-" + n}, {"is_active", 1}, {"is_male", 0},
                                   {"firstname", "Client " + n}, {"phone_number", "+7900" + n},
                                   {"created_at", 1}, {"updated_at", 2}});
        menus.append(QJsonObject{{"id", i}, {"uuid", "m-" + n}, {"name", "Dish " + n}, {"price", i * 10},
                                 {"is_bulk", 0}, {"is_active", 1}, {"is_free_price", 0}, {"sort_position", i},
                                 {"description", QString(80, QLatin1Char('d'))}, {"created_at", 1},
                                 {"updated_at", 2}});
        orders.append(QJsonObject{{"id", i}, {"uuid", "o-" + n}, {"number", n}, {"status", "created"},
                                  {"comment", QString(60, QLatin1Char('c'))}, {"created_at", 1},
                                  {"updated_at", 2}});
    }
    return QJsonObject{{"timestamp", 1700000000},
                       {"tables", QJsonObject{{"client", clients}, {"menu", menus}, {"order", orders}}}};
}

// The result becomes the child's exit code: 3 when the store does not open, 4 when applying
// throws, 0 once apply has returned.
int runChild(const QByteArray& storePath)
{
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "cloudsync-apply-child";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setHostName(QStringLiteral("velmora"));
        db.setDatabaseName(QString::fromLocal8Bit(storePath));
        DbConnectionManager::instance()->setDatabaseSettings(db);
        if (!DbConnectionManager::openConfigured(db))
            return 3;
    }
    const QJsonObject reply = bigReply();
    QMap<QString, QString> tables;
    for (const QString& table : ChildTables)
        tables.insert(table, table);
    try {
        SyncReplyWriter::apply(reply, tables, [](const QString& table) {
            std::printf("TABLE %s\n", qPrintable(table));
            // Stdout is a pipe here and therefore buffered; without the flush the parent would
            // learn of the table too late to kill the child in it.
            std::fflush(stdout);
        });
    } catch (...) {
        return 4;
    }
    std::printf("DONE\n");
    std::fflush(stdout);
    return 0;
}

// Runs before main() when the binary is the child.
const bool childHook = [] {
    // Has to stay below ChildTables: statics of one file are initialised in order of definition,
    // and runChild reads that list.
    const QByteArray store = qgetenv(ChildVariable);
    if (!store.isEmpty())
        std::_Exit(runChild(store));
    return true;
}();

class CrashSafetyTest : public ::testing::Test
{
protected:
    CrashSafetyTest() { installSchema(store); }

    // Starts the child on the store; it is killed once `killAt` starts, or
    // left to finish when killAt is empty. Returns whether it was killed.
    bool runChildProcess(const QString& killAt)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable), store.path());
        child.setProcessEnvironment(environment);
        // Should the hook not take over, the argument makes the binary merely list its tests
        // instead of running this one again and starting further children.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_list_tests"});
        EXPECT_TRUE(child.waitForStarted(5000));
        QByteArray out;
        bool killed = false;
        waitFor([&] {
            // Output is gathered across reads, since a marker can arrive split between two of
            // them.
            out += child.readAllStandardOutput();
            if (!killAt.isEmpty() && out.contains("TABLE " + killAt.toUtf8())) {
                child.kill(); // SIGKILL: no chance to clean up
                killed = true;
                return true;
            }
            return child.state() == QProcess::NotRunning;
        }, 60000);
        child.waitForFinished(10000);
        // Picks up what came between the last poll and the exit, which may include DONE.
        out += child.readAllStandardOutput();
        if (!killed) {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_TRUE(out.contains("DONE")) << out.toStdString();
        } else {
            EXPECT_FALSE(out.contains("DONE"));
        }
        return killed;
    }

    QList<int> counts() const
    {
        QList<int> result;
        for (const QString& table : ChildTables)
            result << store.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).toInt();
        return result;
    }

    TempStore store;
};

} // namespace

TEST_F(CrashSafetyTest, APullKilledHalfWayLeavesTheStoreAsBefore)
{
    ASSERT_TRUE(childHook);
    // Shares id 1 and uuid "m-1" with the reply's first menu row, so a full apply overwrites it:
    // the name turns into "Dish 1" and the count is 30000, not 30001.
    store.exec("INSERT INTO menu (id, uuid, name, price, is_bulk, is_active, is_free_price, sort_position, "
               "created_at, updated_at) VALUES (1, 'm-1', 'before', 1, 0, 1, 0, 1, 1, 1)");
    const QList<int> before = counts();

    // Killed while the second table is written: the first one is written but not committed.
    ASSERT_TRUE(runChildProcess("menu"));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(store.scalar("SELECT name FROM menu WHERE id = 1").toString(), "before");
    EXPECT_TRUE(store.scalar("SELECT value FROM config WHERE key = 'last_update'").isNull());
    EXPECT_EQ(store.scalar("PRAGMA integrity_check").toString(), "ok");

    // The same reply left to finish: the store as after.
    ASSERT_FALSE(runChildProcess(QString()));
    EXPECT_EQ(counts(), (QList<int>{RowsPerTable, RowsPerTable, RowsPerTable}));
    EXPECT_EQ(store.scalar("SELECT name FROM menu WHERE id = 1").toString(), "Dish 1");
    EXPECT_EQ(store.scalar("SELECT value FROM config WHERE key = 'last_update'").toString(), "1700000000");
    EXPECT_EQ(store.scalar("PRAGMA integrity_check").toString(), "ok");
}
