// A change set that names only some columns of a row this store does not hold
// (the row's first change set lost on the way, or still coming) makes no row
// of its own: it is kept, and merged with the row's first change set when that
// comes, whichever order they come in.

#include "appcore/appenv.h"
#include "localsynctestutil.h"
#include "repos/logicservice.h"
#include "services/syncdb/shared/entitiesupdater.h"
#include "services/syncdb/shared/heldchanges.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSqlQuery>

using namespace localsynctest;

// A namespace of its own: the test files of the area are built together.
namespace heldchange {

class HeldChangeTest : public ::testing::Test
{
protected:
    HeldChangeTest() { installSchema(store); }

    bool apply(const QString& table, const QJsonObject& change)
    {
        QFuture<void> done = updater.update({{table, QJsonArray{change}}});
        if (!waitForFuture(done))
            return false;
        done.waitForFinished();
        return true;
    }

    QString row(const QString& sql) const
    {
        QSqlQuery query(store.db());
        EXPECT_TRUE(query.exec(sql));
        return query.next() ? query.value(0).toString() : QStringLiteral("no row");
    }

    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    EntitiesUpdater updater{&env, &logic};
};

// The status row of a receipt item: made when work starts (its item, its
// author, the start), and marked ready later by another change set.
const QJsonObject StatusStarted{{"uuid", "status-1"}, {"receipt_item_uuid", "item-1"}, {"created_by", 7},
                                {"preparing_at", 1000}, {"created_at", 1000}, {"updated_at", 1000}};
const QJsonObject StatusReady{{"uuid", "status-1"}, {"ready_at", 1060}, {"created_at", 1000}, {"updated_at", 1060}};
const QString StatusRow = QStringLiteral(
    "SELECT quote(receipt_item_uuid) || '|' || quote(created_by) || '|' || quote(preparing_at) || '|' || "
    "quote(ready_at) || '|' || updated_at FROM receipt_item_status_at WHERE uuid = 'status-1'");


TEST_F(HeldChangeTest, APartialChangeSetOfARowNotHeldWaitsForItsFirstChangeSet)
{
    const struct
    {
        const char* order;
        QList<QJsonObject> changes;
    } cases[] = {
        {"the first change set lost, then sent again", {StatusReady, StatusStarted}},
        {"in their order", {StatusStarted, StatusReady}},
        {"the later one twice before the first", {StatusReady, StatusReady, StatusStarted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        QSqlQuery(store.db()).exec(QStringLiteral("DELETE FROM receipt_item_status_at"));
        for (qsizetype i = 0; i < c.changes.size(); ++i) {
            ASSERT_TRUE(apply(QStringLiteral("receipt_item_status_at"), c.changes.at(i)));
            if (c.changes.at(i).contains("receipt_item_uuid") || i + 1 == c.changes.size())
                continue;
            if (!c.changes.first().contains("receipt_item_uuid")) {
                EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM receipt_item_status_at")), QStringLiteral("0"))
                    << "no row is made of the partial change set";
            }
        }
        EXPECT_EQ(row(StatusRow), QStringLiteral("'item-1'|7|1000|1060|1060")) << "the row whole";
        EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM receipt_item_status_at WHERE receipt_item_uuid IS NULL")),
                  QStringLiteral("0"));
    }
}

// A partial change set of a receipt item not held (its receipt unknown)
// makes no item either; a partial change set of a row held changes it.
TEST_F(HeldChangeTest, APartialChangeSetOfAnItemNotHeldMakesNoItemAndOneOfAnItemHeldChangesIt)
{
    const QJsonObject partial{{"uuid", "item-9"}, {"comment", "no onions"}, {"updated_at", 2000}};
    ASSERT_TRUE(apply(QStringLiteral("receipt_item"), partial));
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM receipt_item WHERE uuid = 'item-9'")), QStringLiteral("0"));

    const QJsonObject whole{{"uuid", "item-9"}, {"receipt_uuid", "receipt-9"}, {"nomenclature_uuid", "nom-1"},
                            {"created_at", 1900}, {"updated_at", 1900}};
    ASSERT_TRUE(apply(QStringLiteral("receipt_item"), whole));
    EXPECT_EQ(row(QStringLiteral("SELECT receipt_uuid || '|' || nomenclature_uuid || '|' || comment || '|' || updated_at "
                                 "FROM receipt_item WHERE uuid = 'item-9'")),
              QStringLiteral("receipt-9|nom-1|no onions|2000"));

    const QJsonObject later{{"uuid", "item-9"}, {"comment", "extra hot"}, {"updated_at", 2100}};
    ASSERT_TRUE(apply(QStringLiteral("receipt_item"), later));
    EXPECT_EQ(row(QStringLiteral("SELECT receipt_uuid || '|' || comment FROM receipt_item WHERE uuid = 'item-9'")),
              QStringLiteral("receipt-9|extra hot"));
}

// A peer that sends change sets of rows that never come fills no store: past
// the bound, a further row's change set is dropped; one of a row already kept
// still merges, and a row's first change set still makes its row.
TEST_F(HeldChangeTest, ChangeSetsWaitingForTheirRowsAreBounded)
{
    const int bound = HeldChanges::mostHeld();
    HeldChanges::setMostHeld(3);
    for (int n = 1; n <= 5; ++n) {
        QJsonObject ready = StatusReady;
        ready.insert("uuid", QStringLiteral("status-%1").arg(n));
        ASSERT_TRUE(apply(QStringLiteral("receipt_item_status_at"), ready));
    }
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM local_sync_held_change")), QStringLiteral("3"));
    QJsonObject later = StatusReady;
    later.insert("ready_at", 1070);
    later.insert("updated_at", 1070);
    ASSERT_TRUE(apply(QStringLiteral("receipt_item_status_at"), later));
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM local_sync_held_change")), QStringLiteral("3"));
    ASSERT_TRUE(apply(QStringLiteral("receipt_item_status_at"), StatusStarted));
    EXPECT_EQ(row(StatusRow), QStringLiteral("'item-1'|7|1000|1070|1070"));
    HeldChanges::setMostHeld(bound);
}

// What is kept in memory of the change sets waiting goes with them: once
// their rows have come, no key of theirs is left (a venue makes such rows all
// day long).
TEST_F(HeldChangeTest, TheKeysOfChangeSetsWaitingGoOnceTheirRowsHaveCome)
{
    constexpr int Rows = 50;
    const int before = HeldChanges::keysInMemory();
    const auto withUuid = [](QJsonObject change, int n) {
        change.insert("uuid", QStringLiteral("trim-%1").arg(n));
        return change;
    };
    for (int n = 0; n < Rows; ++n)
        ASSERT_TRUE(apply(QStringLiteral("receipt_item_status_at"), withUuid(StatusReady, n)));
    EXPECT_EQ(HeldChanges::keysInMemory(), before + Rows);
    for (int n = 0; n < Rows; ++n)
        ASSERT_TRUE(apply(QStringLiteral("receipt_item_status_at"), withUuid(StatusStarted, n)));
    EXPECT_EQ(HeldChanges::keysInMemory(), before);
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM local_sync_held_change")), QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM receipt_item_status_at WHERE uuid LIKE 'trim-%' "
                                 "AND ready_at = 1060 AND receipt_item_uuid = 'item-1'")),
              QString::number(Rows));
}

} // namespace heldchange
