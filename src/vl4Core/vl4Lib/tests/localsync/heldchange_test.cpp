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
        QFuture<int> done = updater.update({{table, QJsonArray{change}}});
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

// Every synchronised table: a change set that lacks any one of the row's
// identity and NOT NULL columns (absent, null or an empty text) makes no row
// and is kept; the row's whole change set then makes it, with the kept
// change in it.
TEST_F(HeldChangeTest, NoSynchronisedTableTakesARowWithoutItsIdentityAndNotNullColumns)
{
    const QList<QPair<QString, QStringList>> tables{
        {"client", {"is_active", "is_male"}},
        {"keg", {"nomenclature_id"}},
        {"keg_action", {"keg_uuid", "type"}},
        {"order", {"shift_uuid"}},
        {"receipt", {"shift_uuid", "order_uuid"}},
        {"receipt_item", {"receipt_uuid"}},
        {"receipt_item_recipe_change", {"receipt_item_uuid"}},
        {"receipt_item_status_at", {"receipt_item_uuid", "created_at"}},
        {"receipt_payment", {"receipt_uuid", "payment_type_id"}},
        {"shift", {"type", "number", "created_at"}},
        {"shift_transaction", {"shift_uuid", "type", "amount", "created_at"}},
    };
    QStringList names;
    for (const auto& table : tables)
        names << table.first;
    EXPECT_EQ(names, EntitiesUpdater::syncedTables()) << "a case for every synchronised table";

    for (const auto& [table, required] : tables) {
        SCOPED_TRACE(table.toStdString());
        // The values of a whole change set; the identity's texts name rows
        // (a personal shift stands on its own).
        QJsonObject whole{{"uuid", "row-1"}, {"updated_at", 200}};
        for (const QString& column : required) {
            const bool number = column.startsWith("is_") || column == "number" || column == "amount"
                || column.endsWith("_id") || column == "created_at";
            whole.insert(column, number ? QJsonValue(column == "created_at" ? 100 : 1)
                                        : QJsonValue(column == "type" && table == "shift" ? "personal" : "v-" + column));
        }
        const QString count = QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE uuid = 'row-1'").arg(table);
        for (const QString& missing : required) {
            for (const QJsonValue& empty : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null), QJsonValue("")}) {
                if (empty.isString() && whole.value(missing).isDouble())
                    continue;
                // Alone: change sets kept before would complete it.
                QSqlQuery(store.db()).exec(QStringLiteral("DELETE FROM local_sync_held_change"));
                QJsonObject partial = whole;
                if (empty.isUndefined())
                    partial.remove(missing);
                else
                    partial.insert(missing, empty);
                ASSERT_TRUE(apply(table, partial));
                EXPECT_EQ(row(count), QStringLiteral("0")) << "without " << missing.toStdString();
            }
        }
        // A later change of another column, kept; then the whole row.
        const QString other = row(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE \"notnull\" = 0 AND "
                                                 "name NOT IN ('id', 'uuid', 'created_at', 'updated_at') AND "
                                                 "type LIKE '%INT%' ORDER BY cid DESC LIMIT 1")
                                      .arg(table));
        ASSERT_FALSE(required.contains(other));
        QSqlQuery(store.db()).exec(QStringLiteral("DELETE FROM local_sync_held_change"));
        const QJsonObject later{{"uuid", "row-1"}, {"updated_at", 300}, {other, 7}};
        ASSERT_TRUE(apply(table, later));
        EXPECT_EQ(row(count), QStringLiteral("0"));
        ASSERT_TRUE(apply(table, whole));
        EXPECT_EQ(row(count), QStringLiteral("1")) << "the whole change set makes the row";
        EXPECT_EQ(row(QStringLiteral("SELECT updated_at || '|' || `%2` FROM `%1` WHERE uuid = 'row-1'").arg(table, other)),
                  QStringLiteral("300|7"))
            << "with the change kept for it";
        EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM local_sync_held_change WHERE name = '%1'").arg(table)),
                  QStringLiteral("0"));
    }
}

} // namespace heldchange
