#include "migrationfixture.h"
#include "scopedconnection.h"

#include "logcapture.h"

// For every earlier version: the program's start upgrades the store to
// exactly what a new store is (every table with the same columns in the same
// order, declared types, NOT NULL rules, defaults, keys and indexes, and the
// same journal), holding every row of the data set as the upgrade carries it
// over; it runs exactly the missing steps, in order, and the store passes
// SQLite's integrity check.
TEST_P(MigrationTest, AStoreOfAnEarlierVersionBecomesANewStoreWithItsRows)
{
    const int version = GetParam();
    const QString store = path(QStringLiteral("point.db"));
    const auto inserted = buildStore(store, version);
    ASSERT_FALSE(HasFailure());

    LogCapture log;
    ASSERT_EQ(start(store), QString());
    QStringList expectedStarts;
    for (const QString& name : logNames().mid(version))
        expectedStarts << QStringLiteral("[DB] op=migrate msg=%1:up start").arg(name);
    EXPECT_EQ(log.matching(QStringLiteral(":up start")), expectedStarts);
    EXPECT_FALSE(log.contains(QStringLiteral("status=error")));
    EXPECT_TRUE(notices.isEmpty());

    EXPECT_EQ(integrity(store), QStringList{QStringLiteral("ok")});
    expectSameStore(snapshot(store), expectedStore(inserted, version), QStringLiteral("version %1").arg(version));

    // A second start finds nothing to do.
    log.clear();
    const StoreSnapshot upgraded = snapshot(store);
    ASSERT_EQ(start(store), QString());
    EXPECT_TRUE(log.matching(QStringLiteral(":up start")).isEmpty());
    expectSameStore(snapshot(store), upgraded, QStringLiteral("second start"));
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierVersion, MigrationTest, ::testing::Range(1, 39),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Version" + std::to_string(info.param);
                         });

TEST_F(MigrationTest, AStoreAtThirtyTakesTheStepsAfterItAndRecordsEach)
{
    const QString store = path(QStringLiteral("point.db"));
    buildStore(store, 30);
    LogCapture log;
    ASSERT_EQ(start(store), QString());
    EXPECT_TRUE(log.contains(QStringLiteral("[DB] op=migrate msg=DiscountReplenishmentWithExpenseMigration:up start")));
    EXPECT_TRUE(log.contains(QStringLiteral("[DB] op=migrate msg=DiscountReplenishmentWithExpenseMigration:up end")));
    ScopedConnection db(store);
    EXPECT_EQ(db.column(QStringLiteral("SELECT name FROM migrations WHERE id > 30 ORDER BY id")),
              (QStringList{QStringLiteral("DiscountReplenishmentWithExpenseMigration"),
                           QStringLiteral("DepartmentsColorMigration"), QStringLiteral("ReceiptItemStatusAtMigration"),
                           QStringLiteral("BookingTableMigration"), QStringLiteral("FlowCommandsHashMigration"),
                           QStringLiteral("HttpSyncAttemptsMigration"), QStringLiteral("KktTaskQueueMigration"),
                           QStringLiteral("LocalSyncDeliveryMigration"), QStringLiteral("KktTaskOutcomeMigration"),
                           QStringLiteral("LocalSyncTablesMigration"), QStringLiteral("SyncOriginMigration")}));
    // Discounts stored before replenish bonuses with an expense of bonuses.
    EXPECT_EQ(db.column(QStringLiteral("SELECT is_replenishment_with_expense_bonus FROM discount")),
              QStringList{QStringLiteral("1")});
}
