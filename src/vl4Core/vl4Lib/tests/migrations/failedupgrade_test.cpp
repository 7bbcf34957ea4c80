#include "migrationfixture.h"
#include "scopedconnection.h"

#include "logcapture.h"

// A step that fails is rolled back whole: the store holds the steps before
// it, committed and recorded, and nothing of it; the start fails naming the
// step, and once the cause is gone the next start completes the upgrade.
TEST_F(MigrationTest, AFailedStepLeavesTheStoreAsItWasBeforeItAndIsNamed)
{
    struct Case {
        int version;
        const char* cause;  // what makes the step fail
        const char* remedy; // what takes the cause away
        const char* step;   // how the failure names the step
        int committed;      // the steps applied when it fails
        const char* errorLine;
    };
    const QList<Case> cases = {
        // The last statement of the step fails, after `order` was rebuilt
        // and the hall ids of the tables dropped.
        {30, "CREATE INDEX table_booking_to_table ON config (key)", "DROP INDEX table_booking_to_table",
         "migration 34 BookingTableMigration", 33, "[DB] op=migrate status=error msg="},
        // The outbox was dropped and its copy cannot take its name.
        {9, "CREATE VIEW unsent AS SELECT uuid FROM sync WHERE is_sync = 0", "DROP VIEW unsent",
         "migration 10 UpdatedBySyncMigration", 9, "[DB] op=migrate status=error db-error="},
        // The first statement of the first step fails.
        {16, "ALTER TABLE client ADD COLUMN total_spent INTEGER", "ALTER TABLE client DROP COLUMN total_spent",
         "migration 17 ClientTotalSpentMigration", 16, "[DB] op=migrate status=error db-error="},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string what = c.step;
        const QString store = path(QStringLiteral("point-%1.db").arg(i));
        const QString reference = path(QStringLiteral("reference-%1.db").arg(i));
        const auto inserted = buildStore(store, c.version);
        buildStore(reference, c.version);
        ScopedConnection(store).exec(QString::fromLatin1(c.cause));
        {
            ScopedConnection db(reference);
            db.exec(QString::fromLatin1(c.cause));
            applySteps(db.db(), c.version + 1, c.committed);
        }

        notices.clear();
        LogCapture log;
        const QString failure = start(store);
        EXPECT_TRUE(failure.contains(QString::fromLatin1(c.step) + QStringLiteral(" failed"))) << what << ": "
                                                                                              << failure.toStdString();
        EXPECT_EQ(notices, QStringList{QStringLiteral("Ошибка|Неудалось привести базу данных в актуальное состояние")})
            << what;
        EXPECT_EQ(log.matching(QString::fromLatin1(c.errorLine)).size(), 1) << what;
        EXPECT_TRUE(log.contains(QStringLiteral("[DB] op=run status=error msg=")
                                 + QStringLiteral("\"Неудалось привести базу данных в актуальное состояние\" desc=\"")
                                 + QString::fromLatin1(c.step)))
            << what;
        EXPECT_FALSE(log.contains(QStringLiteral(":down start"))) << what;
        EXPECT_EQ(integrity(store), QStringList{QStringLiteral("ok")}) << what;
        expectSameStore(snapshot(store), snapshot(reference), QString::fromStdString(what));

        ScopedConnection(store).exec(QString::fromLatin1(c.remedy));
        notices.clear();
        EXPECT_EQ(start(store), QString()) << what;
        EXPECT_TRUE(notices.isEmpty()) << what;
        expectSameStore(snapshot(store), expectedStore(inserted, c.version), QString::fromStdString(what));
    }
}
