/*
 * Drives AppEnv against a temporary store and compares what it announces, entry by entry and in
 * order. Each test gets its own store, database service, journal and environment. A test sets
 * variables or calls updateModel(), waits where the answer comes from a reload, and then reads the
 * journal. updateModel() announces nothing until a first full refresh has ended, so tests of the
 * per-table notices call refreshAll() first. Setting a variable can itself add entries, which is
 * why the journal is often cleared between the setup and the step under test.
 */
#include "appcore/appenv.h"
#include "appcoretestutils.h"
#include "logcapture.h"
#include "services/db/dbservice.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>

namespace {

// Sorts the names so that the text does not depend on the iteration order of the set:
// shift_transaction and order in either order give "tables:order,shift_transaction".
QString tablesText(const TableSet& tables)
{
    QStringList names(tables.begin(), tables.end());
    std::sort(names.begin(), names.end());
    return QStringLiteral("tables:") + names.join(QLatin1Char(','));
}

// Everything AppEnv announces, in order, from whichever thread.
class Journal
{
public:
    // Direct connections write the entry in the emitting thread before the emit returns, so the
    // journal keeps the real order without an event loop. With m_context as the receiver, the
    // connections end with the journal.
    void attach(AppEnv& env)
    {
        QObject::connect(&env, &AppEnv::tablesChanged, &m_context, [this](const TableSet& t) { add(tablesText(t)); },
                         Qt::DirectConnection);
        QObject::connect(&env, &AppEnv::updateEnvEntity, &m_context,
                         [this](const QString& table) { add(QStringLiteral("entity:") + table); }, Qt::DirectConnection);
        QObject::connect(&env, &AppEnv::updateEnv, &m_context, [this] { add(QStringLiteral("env")); },
                         Qt::DirectConnection);
        QObject::connect(&env, &AppEnv::logOut, &m_context, [this] { add(QStringLiteral("logout")); },
                         Qt::DirectConnection);
        // Variable changes go into the same list as the table notices, so a test can check which
        // of the two came first.
        QObject::connect(&env.currentUser, &PrivateEnvVariable::changed, &m_context,
                         [this] { add(QStringLiteral("user")); }, Qt::DirectConnection);
        QObject::connect(&env.currency, &PrivateEnvVariable::changed, &m_context,
                         [this] { add(QStringLiteral("currency")); }, Qt::DirectConnection);
    }

    void add(const QString& entry)
    {
        // Reloads may emit from pool threads while the test thread reads or clears the list.
        QMutexLocker lock(&m_mutex);
        m_entries << entry;
    }
    // Returns a copy taken under the lock, so the caller can compare it while further entries
    // arrive.
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    // Takes the lock through entries(); the mutex is not recursive, so this must not be called
    // with it held.
    int size() const { return int(entries().size()); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

private:
    QObject m_context;
    mutable QMutex m_mutex;
    QStringList m_entries;
};

// The fixed updated_at makes two calls with the same uuid give the same record, which the check on
// setting a shift twice relies on.
Shift generalShiftRecord(const QString& uuid)
{
    Shift shift;
    shift.uuid = uuid;
    shift.type = QStringLiteral("general");
    shift.updated_at = 1;
    return shift;
}

class AppEnvTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs on a database that did
    // not start. The journal is attached to a finished environment and so holds nothing from its
    // construction.
    void SetUp() override
    {
        ASSERT_NO_THROW(db.run());
        journal.attach(env);
    }

    // Runs a full refresh to its end.
    void refreshAll()
    {
        // The refresh goes on after this call returns; the cleared flag marks its end and opens
        // the gate for updateModel().
        env.updateAllModels();
        ASSERT_TRUE(waitUntil([this] { return !env.fullRefreshPending; }));
    }

    // Lets pending reloads and queued calls finish.
    void settle(int expectedEntries)
    {
        // The result of the wait is ignored because a missing entry shows in the comparison that
        // follows. With 0 expected the condition holds at once and just the queued calls are run.
        // Processing events afterwards also lets surplus queued entries show up.
        waitUntil([&] { return journal.size() >= expectedEntries; }, 2000);
        QCoreApplication::processEvents();
    }

    // Destroyed in reverse: the environment (which lets its reloads end)
    // before the journal that records them.
    TempStore store;
    // Needs the path of the store, so it is declared after it and destroyed before it.
    DBService db{store.path(), {}};
    Journal journal;
    AppEnv env;
};

} // namespace

TEST_F(AppEnvTest, DefaultsAndResetOfAFreshEnvironment)
{
    EXPECT_EQ(env.currency.value(), QStringLiteral("Р"));
    EXPECT_EQ(env.releaseChannel.value(), QStringLiteral("stable"));
    EXPECT_EQ(env.versionCode.value(), QString()) << "VERSION_CODE is not set in the tests";
    EXPECT_TRUE(env.isOnline.value());
    EXPECT_TRUE(env.useHttps.value());
    EXPECT_FALSE(env.ignoreSslError.value());
    EXPECT_FALSE(env.newReceiptItems.value());
    // A new environment starts with the gate shut, before any refresh was asked for.
    EXPECT_TRUE(env.fullRefreshPending);

    SignalLog domainChanged(&env.domain, &PrivateEnvVariable::changed);
    QList<PrivateEnvVariable*> quiet{&env.generalShift, &env.personalShift, &env.currentOrder,
                                     &env.lastUpdate,   &env.waiterConfig,  &env.isOnline};
    int quietSignals = 0;
    QObject context;
    for (PrivateEnvVariable* variable : quiet)
        QObject::connect(variable, &PrivateEnvVariable::changed, &context, [&quietSignals] { ++quietSignals; });

    // Even on a fresh environment the reset announces the domain once, while the six variables
    // listed above stay silent. The journal then holds the logout alone, so neither the user nor
    // the currency changed.
    env.reset();
    EXPECT_EQ(domainChanged.count(), 1);
    EXPECT_EQ(quietSignals, 0);
    EXPECT_EQ(journal.entries(), QStringList{QStringLiteral("logout")});
}

TEST_F(AppEnvTest, ResetClearsTheSignInButKeepsUserAndLocks)
{
    User user;
    user.id = 5;
    env.currentUser.setValue(user);
    env.generalShift.setValue(generalShiftRecord(QStringLiteral("g1")));
    env.lastUpdate.setValue(99);
    // Set away from the default of true, so that the check after the reset proves it was restored.
    env.isOnline.setValue(false);
    env.domain.setValue(QStringLiteral("acme"));
    // Locked after the value is set: the reset then leaves "acme" in place and raises no change,
    // unlike the unlocked domain of a fresh environment.
    env.domain.lock();
    SignalLog domainChanged(&env.domain, &PrivateEnvVariable::changed);

    env.reset();
    EXPECT_TRUE(env.generalShift.value().uuid.isEmpty());
    EXPECT_EQ(env.lastUpdate.value(), 0);
    EXPECT_TRUE(env.isOnline.value());
    EXPECT_EQ(env.domain.value(), QStringLiteral("acme"));
    EXPECT_EQ(domainChanged.count(), 0);
    EXPECT_EQ(env.currentUser.value().id, 5);
}

TEST_F(AppEnvTest, GeneralShiftAndCommonSectionSubscriptions)
{
    // Three assignments, one notice: the empty shift announces nothing, the first "g1" announces
    // the order table, and the same record again is no change.
    env.generalShift.setValue(Shift());
    env.generalShift.setValue(generalShiftRecord(QStringLiteral("g1")));
    env.generalShift.setValue(generalShiftRecord(QStringLiteral("g1")));
    EXPECT_EQ(journal.entries(), QStringList{QStringLiteral("tables:order")});
    journal.clear();

    CommonConfig common = env.commonConfig.value();
    common.currency_symbol = QStringLiteral("₸");
    env.commonConfig.setValue(common);
    EXPECT_EQ(env.currency.value(), QStringLiteral("₸"));
    env.commonConfig.setValue(common); // same view: nothing
    common.currency_symbol.clear();
    env.commonConfig.setValue(common);
    // A cleared symbol is passed on as an empty string; the currency does not fall back to its
    // default.
    EXPECT_EQ(env.currency.value(), QString());
    EXPECT_EQ(journal.entries(), (QStringList{QStringLiteral("currency"), QStringLiteral("currency")}));
}

TEST_F(AppEnvTest, AlertPlayedClearsNewReceiptItems)
{
    env.newReceiptItems.setValue(true);
    env.alertPlayed();
    EXPECT_FALSE(env.newReceiptItems.value());
}

TEST_F(AppEnvTest, UpdateModelIsInertBeforeTheFirstFullRefresh)
{
    // Opens a general shift so that "order" is held back by the gate alone and not by a missing
    // shift. The assignment announces the order table itself, hence the clear that follows.
    env.generalShift.setValue(generalShiftRecord(QStringLiteral("g1")));
    journal.clear();
    for (const char* table : {"menu", "order", "config", "receipt_item", "user_general"})
        env.updateModel(QString::fromLatin1(table));
    // Gives a wrongly queued notice the chance to arrive before the journal is found empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(journal.entries().isEmpty());
}

TEST_F(AppEnvTest, UpdateModelAnnouncesByTable)
{
    refreshAll();
    settle(0);
    journal.clear();

    struct Row
    {
        const char* table;
        QStringList expected;
    };
    // Compared without waiting, so these notices have to be made inside updateModel(). "Menu" and
    // " menu" show that names are matched exactly, with no folding of case and no trimming.
    // "order" is silent here because no general shift is open yet.
    const QList<Row> atOnce{
        {"receipt_item", {QStringLiteral("tables:receipt_item")}},
        {"table_booking_to_table", {QStringLiteral("tables:table_booking_to_table")}},
        {"config", {QStringLiteral("env")}},
        {"order", {}},
        {"Menu", {}},
        {" menu", {}},
        {"", {}},
        {"kkt_task", {}},
        {"chz_logs", {}},
        {"sync", {}},
    };
    for (const Row& row : atOnce) {
        journal.clear();
        env.updateModel(QString::fromLatin1(row.table));
        EXPECT_EQ(journal.entries(), row.expected) << row.table;
    }

    // "table" needs an open general shift; so does "order".
    journal.clear();
    env.updateModel(QStringLiteral("table"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(journal.entries().isEmpty());

    env.generalShift.setValue(generalShiftRecord(QStringLiteral("g1")));
    journal.clear();
    env.updateModel(QStringLiteral("order"));
    // With a shift open the order table is announced at once, first as a table and then as an
    // entity.
    EXPECT_EQ(journal.entries(), (QStringList{QStringLiteral("tables:order"), QStringLiteral("entity:order")}));

    // These tables are announced when their reload is done, so each row waits for its number of
    // entries; "shift" needs two.
    const QList<Row> reloads{
        {"table", {QStringLiteral("tables:table")}},
        {"menu", {QStringLiteral("tables:menu")}},
        {"order_status", {QStringLiteral("tables:order_status")}},
        {"promo_image", {QStringLiteral("tables:promo_image")}},
        {"shift", {QStringLiteral("tables:shift"), QStringLiteral("entity:shift")}},
    };
    for (const Row& row : reloads) {
        journal.clear();
        env.updateModel(QString::fromLatin1(row.table));
        settle(int(row.expected.size()));
        EXPECT_EQ(journal.entries(), row.expected) << row.table;
    }

    journal.clear();
    // Two requests in a row are not merged: each one ends in its own notice.
    env.updateModel(QStringLiteral("hall"));
    env.updateModel(QStringLiteral("hall"));
    settle(2);
    EXPECT_EQ(journal.entries(), (QStringList{QStringLiteral("tables:hall"), QStringLiteral("tables:hall")}));
}

TEST_F(AppEnvTest, UserRefreshReplacesTheSignedInUserBeforeAnnouncing)
{
    store.exec(QStringLiteral("INSERT INTO user_general (id, firstname, pin, updated_at) VALUES (?, ?, ?, ?)"),
               {7, QStringLiteral("Анна"), QStringLiteral("1234"), 100});
    refreshAll();
    User stale;
    // The stored row has updated_at 100 and this copy 50, so the reload has something to replace.
    // It is set after the full refresh, which could otherwise have replaced it already.
    stale.id = 7;
    stale.updated_at = 50;
    env.currentUser.setValue(stale);
    settle(1);
    journal.clear();

    env.updateModel(QStringLiteral("user_general"));
    settle(2);
    // The user comes before the table notice, so whoever reacts to the table already reads the new
    // user.
    EXPECT_EQ(journal.entries(), (QStringList{QStringLiteral("user"), QStringLiteral("tables:user_general")}));
    EXPECT_EQ(env.currentUser.value().updated_at, 100);
    EXPECT_EQ(env.currentUser.value().firstname, QStringLiteral("Анна"));

    journal.clear();
    // The user now equals the stored one, so the reload announces the table but no change of user.
    env.updateModel(QStringLiteral("user_general"));
    settle(1);
    EXPECT_EQ(journal.entries(), QStringList{QStringLiteral("tables:user_general")}) << "unchanged user";

    // Without a pin the row no longer yields a user to sign in: the current user becomes an empty
    // one with id 0, again before the table notice.
    store.exec(QStringLiteral("UPDATE user_general SET pin = NULL WHERE id = 7"));
    journal.clear();
    env.updateModel(QStringLiteral("user_general"));
    settle(2);
    EXPECT_EQ(journal.entries(), (QStringList{QStringLiteral("user"), QStringLiteral("tables:user_general")}));
    EXPECT_EQ(env.currentUser.value().id, 0);
}

TEST_F(AppEnvTest, FullRefreshAnnouncesAGeneralShift)
{
    refreshAll();
    // The shift reload runs beside the refresh's chain: let it end before the
    // shift is stored, or it may already see the shift and announce it too.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << "the pool's work did not end";
    QCoreApplication::processEvents();
    EXPECT_TRUE(journal.entries().isEmpty()) << "no general shift, nothing announced";

    // The shift is already closed, with closed_at 20, and is still found as the last general shift
    // and announced.
    store.exec(QStringLiteral("INSERT INTO shift (uuid, type, number, created_at, updated_at, closed_at) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("g1"), QStringLiteral("general"), 3, 10, 10, 20});
    journal.clear();
    refreshAll();
    settle(1);
    // One notice carries both tables; two separate ones would fail the comparison.
    EXPECT_EQ(journal.entries(), QStringList{QStringLiteral("tables:order,shift_transaction")});
    EXPECT_EQ(env.shiftModel.lastGeneralShift().uuid, QStringLiteral("g1"));
    EXPECT_EQ(env.kktTaskModel.rowCount(), 0);
}

// The per-table reloads stay shut until the full refresh's shift reload has
// ended too: when the gate opens, the general shift has been announced, once.
// Many shifts make that reload end after the rest of the refresh.
TEST_F(AppEnvTest, TheGateOpensOnlyAfterTheShiftReload)
{
    QVariantList values;
    QStringList rows;
    for (int number = 1; number <= 20000; ++number) {
        rows << QStringLiteral("(?, 'personal', ?, 10, 10, 20)");
        values << QStringLiteral("p%1").arg(number) << number;
        // Each statement inserts 400 rows with two bound values each, 800 in all. The 20000 rows
        // make exactly 50 batches, so nothing is left over after the loop; another total has to
        // stay a multiple of 400 or the rest is not inserted.
        if (rows.size() == 400) {
            store.exec(QStringLiteral("INSERT INTO shift (uuid, type, number, created_at, updated_at, closed_at) "
                                      "VALUES ")
                           + rows.join(QLatin1Char(',')),
                       values);
            rows.clear();
            values.clear();
        }
    }
    // Stored last, as the one general shift among the personal ones.
    store.exec(QStringLiteral("INSERT INTO shift (uuid, type, number, created_at, updated_at, closed_at) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("g1"), QStringLiteral("general"), 30000, 10, 10, 20});
    refreshAll();
    // Read right after the refresh, without settle(): if the gate opened before the shift reload
    // ended, the entry could still be missing here.
    EXPECT_EQ(journal.entries(), QStringList{QStringLiteral("tables:order,shift_transaction")});
    EXPECT_EQ(env.shiftModel.lastGeneralShift().uuid, QStringLiteral("g1"));
}

TEST_F(AppEnvTest, FailedTablesDoNotKeepTheGateShut)
{
    // A failed menu query is handled by its model; a failed promo-image query
    // is not, and still the refresh reaches its end.
    store.exec(QStringLiteral("DROP TABLE menu"));
    // Dropped before the refresh, so that its queries fail on the way and not at the start of the
    // test.
    store.exec(QStringLiteral("DROP TABLE promo_image"));
    // Gives a later step of the refresh one row to load, which proves that the chain went on after
    // the failures.
    store.exec(QStringLiteral("INSERT INTO warehouse_writeoff_reason (id, name) VALUES (1, ?)"), {QStringLiteral("Порча")});
    LogCapture log;
    refreshAll();
    // Accepts the table name with or without quotes, so the check does not depend on how the log
    // formats values.
    EXPECT_TRUE(log.contains(QStringLiteral("table=\"promo_image\"")) ||
                log.contains(QStringLiteral("table=promo_image")))
        << log.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(env.warehouseWriteoffReasonModel.rowCount(), 1) << "the steps after a failed one still run";

    journal.clear();
    // This table is announced at once when the gate is open and not at all when it is shut, so the
    // entry shows that the refresh opened it despite the failures.
    env.updateModel(QStringLiteral("receipt_item"));
    EXPECT_EQ(journal.entries(), QStringList{QStringLiteral("tables:receipt_item")});
}
