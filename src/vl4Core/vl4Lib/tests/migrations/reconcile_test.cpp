#include "migrationfixture.h"
#include "scopedconnection.h"

#include "logcapture.h"

// The last step of a start brings every table to the layout of a new store:
// a table the store lacks is made, a column that only an earlier history
// left is dropped when it holds nothing and kept at the end when it holds
// values, and a table whose rebuild would lose rows stays as it is. None of
// this stops the start.
TEST_F(MigrationTest, TheLastStepOfAStartBringsEveryTableToTheLayoutOfANewStore)
{
    struct Case {
        const char* what;
        QStringList history; // what an earlier history left in a store at 35 that skipped step 7
        const char* warning; // the reconciling step's complaint, if any
        const char* check;   // a query of the outcome
        QStringList answer;
    };
    const QList<Case> cases = {
        {"a table the store lacks", {QStringLiteral("DROP TABLE table_booking")}, nullptr,
         "SELECT count(*) FROM pragma_table_info('table_booking')", {QStringLiteral("13")}},
        {"an empty column of an earlier history",
         {QStringLiteral("ALTER TABLE receipt ADD COLUMN legal_entity_id")}, nullptr,
         "SELECT count(*) FROM pragma_table_info('receipt') WHERE name = 'legal_entity_id'", {QStringLiteral("0")}},
        {"a column of an earlier history with values",
         {QStringLiteral("ALTER TABLE receipt_item ADD COLUMN deleted_reason TEXT"),
          QStringLiteral("UPDATE receipt_item SET deleted_reason = 'брак' WHERE uuid = 'ri-2'")},
         "kept columns with data",
         "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('receipt_item') "
         "WHERE cid < 2 OR name = 'deleted_reason' ORDER BY cid)",
         {QStringLiteral("id,uuid,deleted_reason")}},
        {"a rebuild that would lose rows",
         {QStringLiteral("CREATE TABLE hall_copy AS SELECT * FROM hall"), QStringLiteral("DROP TABLE hall"),
          QStringLiteral("ALTER TABLE hall_copy RENAME TO hall"),
          QStringLiteral("INSERT INTO hall (id, name) VALUES (1, 'Терраса')")},
         "kept as it is", "SELECT name FROM hall ORDER BY name",
         {QStringLiteral("Основной зал"), QStringLiteral("Терраса")}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString store = path(QStringLiteral("point-%1.db").arg(i));
        buildStore(store, 35, {7});
        {
            ScopedConnection db(store);
            for (const QString& statement : c.history)
                db.exec(statement);
        }
        LogCapture log;
        ASSERT_EQ(start(store), QString()) << c.what;
        const QStringList warnings = log.matching(QStringLiteral("[DB] op=reconcile status=error"));
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1) << c.what;
            EXPECT_TRUE(warnings[0].contains(QLatin1String(c.warning))) << c.what;
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << c.what;
        }
        EXPECT_EQ(ScopedConnection(store).column(QString::fromLatin1(c.check)), c.answer) << c.what;
        EXPECT_EQ(integrity(store), QStringList{QStringLiteral("ok")}) << c.what;
    }
}
