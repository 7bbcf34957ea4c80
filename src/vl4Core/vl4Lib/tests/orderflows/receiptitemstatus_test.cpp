/*
 * Runs the receipt_item_status flow against a test store and checks how one cook's tap moves an
 * item from pending to preparing to ready. Each test seeds items, calls confirm, then reads back
 * the stored status, the receipt_item_status_at row with its two times, the outbox entries and the
 * signalled tables. Two tests cover grouping: which similar items move together with the tapped
 * one, and which conditions make it move alone. The last one covers an item that doesn't exist.
 */
#include "orderflowsfixture.h"

#include "entities/receiptitemstatusat.h"

namespace {

class ReceiptItemStatusTest : public OrderFlowsTest
{
protected:
    void SetUp() override
    {
        OrderFlowsTest::SetUp();
        addNomenclature(10, QStringLiteral("product"), QStringLiteral("simple"));
        // Both dishes share nomenclature 10, so an item of dish 2 differs from one of dish 1 by
        // its menu id alone.
        addMenu(1, 100, {{"nomenclature_id", 10}});
        addMenu(2, 100, {{"nomenclature_id", 10}});
        current = addOrder();
        receipt1 = addReceipt(current);
    }

    // Sends only the item's identifiers, never its status, so the flow has to take the current
    // status from the store. That is why the same ReceiptItem can be confirmed repeatedly. An
    // empty list means success; otherwise the list holds the error texts.
    QStringList confirm(const ReceiptItem& item)
    {
        return run(QStringLiteral("receipt_item_status"),
                   {{"uuid", item.uuid}, {"receipt_uuid", item.receipt_uuid}, {"menu_id", item.menu_id}});
    }
    // Reads the row again by uuid, because the ReceiptItem passed in is a snapshot that a tap
    // doesn't update.
    QString status(const ReceiptItem& row) { return item(row.uuid).status; }
    ReceiptItemStatusAt statusRow(const QString& itemUuid)
    {
        return ReaderQuery::one<ReceiptItemStatusAt>(ReceiptItemStatusAt::selectByItemSql, {itemUuid}).result();
    }
    qint64 statusRows(const QString& itemUuid)
    {
        return count(QStringLiteral("receipt_item_status_at"), QStringLiteral("receipt_item_uuid = ?"), {itemUuid});
    }

    Order current;
    Receipt receipt1;
};

TEST_F(ReceiptItemStatusTest, StepsOfOneItem)
{
    struct Case {
        const char* from;
        const char* to;
        bool seededRow; // a status row from the move to "preparing" exists
        int rowsAfter;
        bool itemWritten;
    };
    const Case cases[] = {
        {"pending", "preparing", false, 1, true},
        {"preparing", "ready", true, 1, true},
        {"ready", "ready", false, 0, false},
        {"cancelled", "cancelled", false, 0, false},
    };
    // The cases leave their items behind in the same receipt and dish, so a later tap may also
    // move an earlier item, such as the one the first case leaves in preparing. The checks
    // therefore look up this row's uuid instead of counting whole tables.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const ReceiptItem row = addItem(receipt1, 1, {{"status", c.from}, {"in_work", true}});
        ReceiptItemStatusAt seeded;
        if (c.seededRow) {
            // Started 30 seconds ago, so a preparing_at overwritten at the moment of the tap would
            // differ from the seeded value below.
            seeded = ReceiptItemStatusAt::startPreparing(row, nowSecs() - 30);
            insert(seeded);
        }
        // Drops what earlier cases signalled; otherwise their tables would satisfy the two signal
        // checks below.
        signalled.clear();
        EXPECT_EQ(confirm(row), QStringList());
        EXPECT_EQ(status(row), QString::fromLatin1(c.to));
        EXPECT_EQ(statusRows(row.uuid), c.rowsAfter);
        // The zero for ready and cancelled also relies on addItem queueing no outbox entry of its
        // own.
        EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), row.uuid).size(), c.itemWritten ? 1 : 0);
        // Both tables are signalled even when the tap changes nothing.
        EXPECT_TRUE(signalledTables().contains(QStringLiteral("receipt_item")));
        EXPECT_TRUE(signalledTables().contains(QStringLiteral("receipt_item_status_at")));
        if (c.seededRow) {
            const ReceiptItemStatusAt after = statusRow(row.uuid);
            EXPECT_EQ(after.uuid, seeded.uuid); // found again by the item, not by its own uuid
            EXPECT_EQ(after.preparing_at, seeded.preparing_at);
            EXPECT_GE(after.ready_at, nowSecs() - 5);
        }
    }
}

TEST_F(ReceiptItemStatusTest, WholeWayRecordsBothTimesWithTheirOutboxRows)
{
    const ReceiptItem row = addItem(receipt1, 1, {{"in_work", true}});
    ASSERT_EQ(confirm(row), QStringList());
    const ReceiptItemStatusAt preparing = statusRow(row.uuid);
    ASSERT_FALSE(preparing.uuid.isEmpty());
    EXPECT_EQ(preparing.created_by, 3); // the item's author, not the cook
    // Zero stands for a time not reached yet.
    EXPECT_EQ(preparing.ready_at, 0);
    EXPECT_GE(preparing.preparing_at, nowSecs() - 5);

    // The row variable still says pending, yet this tap leads to ready, since the stored status is
    // already preparing.
    ASSERT_EQ(confirm(row), QStringList());
    EXPECT_EQ(status(row), QStringLiteral("ready"));
    const ReceiptItemStatusAt ready = statusRow(row.uuid);
    EXPECT_EQ(ready.uuid, preparing.uuid);
    EXPECT_GE(ready.ready_at, preparing.preparing_at);
    EXPECT_EQ(statusRows(row.uuid), 1);

    // One outbox entry per tap, each carrying just the columns written: the start entry leaves out
    // ready_at, and the finish entry holds nothing else.
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), row.uuid),
              QStringList({keys({"status"}), keys({"status"})}));
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item_status_at"), preparing.uuid),
              QStringList({keys({"receipt_item_uuid", "created_by", "preparing_at"}), keys({"ready_at"})}));

    // A third tap changes nothing.
    ASSERT_EQ(confirm(row), QStringList());
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), row.uuid).size(), 2);
}

// A missing start row doesn't block the finish: the row is created at this point, with
// preparing_at left at 0 because the start is unknown.
TEST_F(ReceiptItemStatusTest, ReadyWithoutStartRowStillRecordsReadyTime)
{
    const ReceiptItem row = addItem(receipt1, 1, {{"status", "preparing"}, {"in_work", true}});
    ASSERT_EQ(confirm(row), QStringList());
    const ReceiptItemStatusAt ready = statusRow(row.uuid);
    ASSERT_FALSE(ready.uuid.isEmpty());
    EXPECT_GE(ready.ready_at, nowSecs() - 5);
    EXPECT_EQ(ready.preparing_at, 0);
}

TEST_F(ReceiptItemStatusTest, GroupMovesExactlyTheRowTheCookSees)
{
    // Same order but another receipt with different taxation: the group spans receipts of one
    // order.
    const Receipt receipt2 = addReceipt(current, {{"taxation", "usn"}});
    const Order other = addOrder(QStringLiteral("2"), false);
    const Receipt otherReceipt = addReceipt(other);

    const ReceiptItem tapped = addItem(receipt1, 1, {{"in_work", true}});
    const ReceiptItem sameRow = addItem(receipt1, 1, {{"in_work", true}});
    const ReceiptItem sameOrderOtherReceipt = addItem(receipt2, 1, {{"in_work", true}});
    // Matches the tapped item except for its status, so it must neither advance to ready nor gain
    // a status row.
    const ReceiptItem preparing = addItem(receipt1, 1, {{"status", "preparing"}, {"in_work", true}});
    const ReceiptItem deleted = addItem(receipt1, 1, {{"in_work", true}, {"deleted_at", nowSecs()}});
    const ReceiptItem otherOrder = addItem(otherReceipt, 1, {{"in_work", true}});
    const ReceiptItem otherRecipe = addItem(receipt1, 1, {{"in_work", true}, {"recipe_id", 5}});
    const ReceiptItem withModifiers = addItem(receipt1, 1, {{"in_work", true}, {"is_recipe_change", true}});
    const ReceiptItem otherDish = addItem(receipt1, 2, {{"in_work", true}});
    const ReceiptItem notInWork = addItem(receipt1, 1);

    ASSERT_EQ(confirm(tapped), QStringList());

    for (const ReceiptItem& moved : {tapped, sameRow, sameOrderOtherReceipt}) {
        EXPECT_EQ(status(moved), QStringLiteral("preparing"));
        EXPECT_EQ(statusRows(moved.uuid), 1);
    }
    EXPECT_EQ(status(preparing), QStringLiteral("preparing"));
    EXPECT_EQ(statusRows(preparing.uuid), 0);
    for (const ReceiptItem& still : {deleted, otherOrder, otherRecipe, withModifiers, otherDish, notInWork})
        EXPECT_EQ(status(still), QStringLiteral("pending"));
    // Counted over the whole outbox, so a write to any item beyond the three moved ones would show
    // up here.
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_item'")), 3);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_item_status_at'")), 3);
}

TEST_F(ReceiptItemStatusTest, ItemsThatStandAloneMoveAlone)
{
    exec(QStringLiteral("INSERT INTO kkt_payment_object (id, system_code, system_name) VALUES (31, '31', 'a'),"
                        " (33, '33', 'b'), (1, '1', 'c')"));
    addNomenclature(11, QStringLiteral("product"), QStringLiteral("cigarette"));
    struct Case {
        const char* name;
        QVariantMap menu;
        QVariantMap item;
        bool grouping;
    };
    const Case cases[] = {
        {"weighed dish", {{"is_bulk", 1}}, {}, true},
        {"item with modifiers", {}, {{"is_recipe_change", true}}, true},
        {"sale specification not simple", {{"nomenclature_id", 11}}, {}, true},
        {"payment object 31", {{"kkt_payment_object_id", 31}}, {}, true},
        {"payment object 33", {{"kkt_payment_object_id", 33}}, {}, true},
        {"grouping off", {}, {}, false},
    };
    int menuId = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dish per case, from 101 on, keeps the pending items left by earlier cases out of
        // the next group.
        ++menuId;
        QVariantMap menu{{"nomenclature_id", 10}, {"kkt_payment_object_id", 1}};
        // insert replaces an existing key, so a case overrides the defaults: for "payment object
        // 31" the value 1 becomes 31.
        for (auto it = c.menu.begin(); it != c.menu.end(); ++it)
            menu.insert(it.key(), it.value());
        addMenu(menuId, 100, menu);
        TermianlConfig terminal;
        // Set for every case, so the grouping flag never carries over from the one before.
        terminal.is_group_receipt_item = c.grouping;
        env->terminalConfig.setValue(terminal);

        QVariantMap fields = c.item;
        fields.insert(QStringLiteral("in_work"), true);
        const ReceiptItem tapped = addItem(receipt1, menuId, fields);
        const ReceiptItem like = addItem(receipt1, menuId, {{"in_work", true}});
        ASSERT_EQ(confirm(tapped), QStringList());
        EXPECT_EQ(status(tapped), QStringLiteral("preparing"));
        EXPECT_EQ(status(like), QStringLiteral("pending"));
    }
}

TEST_F(ReceiptItemStatusTest, UnknownItemFailsWithTheMessageAlone)
{
    LogCapture log;
    EXPECT_EQ(confirm(ReceiptItem()), QStringList({QStringLiteral("Позиция не найдена")}));
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    // Unlike a tap that changes nothing, a failed one signals no table.
    EXPECT_TRUE(signalled.isEmpty());
    const auto lines = log.lines();
    bool found = false;
    for (const auto& line : lines) {
        if (line.message.startsWith(QStringLiteral("[FLOW][RECEIPTITEMSTATUS] status=error msg=\"Позиция не найдена\" desc=\"\""))) {
            found = true;
            EXPECT_EQ(line.level, 3);
            EXPECT_EQ(line.file, QStringLiteral("receiptitemstatusflow.cpp"));
            // The compiler names a lambda's body operator(), so the line is expected to be logged
            // from inside a lambda.
            EXPECT_EQ(line.function, QStringLiteral("operator()"));
        }
    }
    // The checks in the loop run only on a matching line; without this one, a missing log line
    // would pass unnoticed.
    EXPECT_TRUE(found);
}

} // namespace
