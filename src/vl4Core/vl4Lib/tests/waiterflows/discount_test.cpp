/*
 * Drives the flows that apply and undo discounts on receipt items and on whole receipts, and
 * checks stored totals, discount fields and rows queued for sync. The tests add orders, receipts
 * and items, call a flow by key through run, and compare the returned texts (empty on success) and
 * the rows read back. Item flows find their order by order_uuid or through the listed items, while
 * receipt flows need order_uuid. Base percents are kept in hundredths, so 1000 means 10%. An item
 * holds its own discount and its share of the receipt discount apart, and both lower its total.
 */
#include "waiterflowsfixture.h"

#include "entities/client.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"

using namespace waiterflows;

namespace {

// An order of the current shift with full receipts, items and recipe changes,
// and a second order that is current on this terminal (the discount flows
// must never touch it).
class DiscountFlowsTest : public WaiterFlowsTest
{
protected:
    void SetUp() override
    {
        WaiterFlowsTest::SetUp();
        // Wednesday 12:00 for the schedule rule.
        access->setClock([] { return QDateTime(QDate(2024, 5, 15), QTime(12, 0)); });
        addMenu(1, 1000);
        // The minimum is per unit: two units of this position may not go below 2 x 500 = 1000.
        addMenu(2, 600, {{"min_price", 500}});
        addMenu(3, 600);
        addMenu(4, 1000, {{"max_discount_percent", 10.0}});
        named = addOrder();
        current = addOrder();
        // The current order differs from the one the tests name, so a flow that fell back to the
        // current order, or replaced it, would show up in the checks on env->currentOrder.
        env->currentOrder.setValue(current);
        sale = addReceipt(named);
    }

    // The given fields are applied after the defaults and before the insert, so they win over
    // them. The returned copy is the row as inserted; a test has to read the order again to see
    // what a flow changed.
    Order addOrder(const QVariantMap& fields = {})
    {
        Order order;
        order.uuid = newUuid();
        order.number = QStringLiteral("1");
        order.shift_uuid = general.uuid;
        order.status = QStringLiteral("new");
        order.created_at = nowSecs() - 60;
        order.updated_at = order.created_at;
        apply(order, fields);
        insert(order);
        return order;
    }
    // An item at its menu position's price.
    ReceiptItem addItem(const Receipt& receipt, int menuId, const QVariantMap& fields = {})
    {
        return addItemAt(receipt, menuId, logic->menu(menuId).menu().result().price, fields);
    }

    // Looks only among the recipe changes of the named order. An unknown uuid gives a
    // default-constructed row, not a failure, so a wrong uuid shows up as unexpected field values.
    ReceiptItemRecipeChange change(const QString& uuid)
    {
        for (const ReceiptItemRecipeChange& row : logic->order(named.uuid).receiptItemRecipeChange().result()) {
            if (row.uuid == uuid)
                return row;
        }
        return {};
    }
    static QJsonArray uuidsOf(const QList<ReceiptItem>& items)
    {
        QJsonArray uuids;
        for (const ReceiptItem& row : items)
            uuids << row.uuid;
        return uuids;
    }

    Order named;
    Order current;
    Receipt sale;
};

TEST_F(DiscountFlowsTest, FreeItemDiscountReadsTypeAndValue)
{
    struct Case
    {
        const char* name;
        QJsonObject args;
        int discount;
        int basePercent;
        int baseSum;
    };
    // 10 percent is stored as 1000 and takes 1000 x 1000 / 10000 = 100 off the price of 1000. Only
    // the exact word "percent" selects a percent; other types, or none, mean a sum. The value has
    // to be a whole JSON number here: 12.5 and the text "12" both read as 0, and the flow still
    // succeeds with no discount.
    const Case cases[] = {
        {"percent 10", {{"type", "percent"}, {"value", 10}}, 100, 1000, 0},
        {"sum 10", {{"type", "sum"}, {"value", 10}}, 10, 0, 10},
        {"other case is a sum", {{"type", "Percent"}, {"value", 10}}, 10, 0, 10},
        {"empty type is a sum", {{"type", ""}, {"value", 10}}, 10, 0, 10},
        {"missing type is a sum", {{"value", 10}}, 10, 0, 10},
        {"fraction reads 0", {{"type", "percent"}, {"value", 12.5}}, 0, 0, 0},
        {"text reads 0", {{"type", "sum"}, {"value", "12"}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item starts with a ready discount's id, which shows that a free discount clears it.
        const ReceiptItem row = addItem(sale, 1, {{"discount_id", 5}});
        QJsonObject args = c.args;
        // An unknown uuid beside a known one is passed over; it does not make the call fail.
        args.insert("uuids_array", QJsonArray{row.uuid, "no-such-item"});
        EXPECT_EQ(run("change_free_discount_receipt_item", args), QStringList());
        const ReceiptItem after = item(row.uuid);
        EXPECT_EQ(after.discount_amount, c.discount);
        EXPECT_EQ(after.total, 1000 - c.discount);
        EXPECT_EQ(after.discount_id, 0);
        EXPECT_EQ(int(after.discount_base_percent), c.basePercent);
        EXPECT_EQ(after.discount_base_sum, c.baseSum);
        const QList<QJsonObject> rows = outbox("receipt_item", row.uuid);
        ASSERT_EQ(rows.size(), 1);
        // A discount_id of 0 in the store travels as JSON null in the outbox, not as the number 0.
        EXPECT_EQ(rows.first().value("discount_id"), QJsonValue(QJsonValue::Null));
    }
    EXPECT_TRUE(signalledTables().contains("receipt_item"));
    EXPECT_EQ(env->currentOrder.value().uuid, current.uuid);
}

TEST_F(DiscountFlowsTest, ItemFlowsChangeOnlyTheOrderTheyName)
{
    const ReceiptItem mine = addItem(sale, 1);
    const Receipt otherSale = addReceipt(current);
    const ReceiptItem theirs = addItem(otherSale, 1);

    // Named through the first listed item: the other order's item is left alone.
    EXPECT_EQ(run("change_free_discount_receipt_item",
                  {{"type", "sum"}, {"value", 50}, {"uuids_array", QJsonArray{mine.uuid, theirs.uuid}}}),
              QStringList());
    EXPECT_EQ(item(mine.uuid).total, 950);
    EXPECT_EQ(item(theirs.uuid).total, 1000);

    // Named by "order_uuid": items of another order are not found.
    EXPECT_EQ(run("change_free_discount_receipt_item", {{"type", "sum"},
                                                       {"value", 50},
                                                       {"order_uuid", named.uuid},
                                                       {"uuids_array", QJsonArray{theirs.uuid}}}),
              QStringList({"Не найдены позиции", ""}));
    EXPECT_EQ(item(theirs.uuid).total, 1000);

    // An empty list leaves nothing to find the order through, and the current order is not used
    // instead, so the answer is the same as for items that do not exist.
    for (const char* key : {"change_free_discount_receipt_item", "change_discount_receipt_item", "undo_discount_item"})
        EXPECT_EQ(run(key, {{"id", 7}, {"uuids_array", QJsonArray()}}), QStringList({"Не найдены позиции", ""}))
            << key;
    for (const char* key : {"change_free_discount_receipt", "change_discount_receipt", "undo_discount_receipt"}) {
        const QStringList result = run(key, {{"type", "sum"}, {"value", 50}, {"id", 7}});
        ASSERT_EQ(result.size(), 2) << key;
        EXPECT_EQ(result.at(1), "Заказ не выбран") << key;
    }
    EXPECT_EQ(env->currentOrder.value().uuid, current.uuid);
}

TEST_F(DiscountFlowsTest, PaidOrderIsNotDiscounted)
{
    const Order paid = addOrder({{"is_paid", true}});
    // The receipt and the item already carry discounts, so the undo flows would have something to
    // remove; the refusal comes from the payment alone. No row is queued for sync by any of the
    // four calls.
    const Receipt paidSale = addReceipt(paid, {{"discount_base_percent", 1000}});
    const ReceiptItem row = addItem(paidSale, 1, {{"discount_amount", 100}, {"total", 900}});
    const QStringList refused{"Невозможно изменить заказ", "Заказ оплачен"};
    EXPECT_EQ(run("change_free_discount_receipt_item", {{"type", "sum"}, {"value", 50}, {"uuids_array", QJsonArray{row.uuid}}}),
              refused);
    EXPECT_EQ(run("undo_discount_item", {{"uuids_array", QJsonArray{row.uuid}}}), refused);
    EXPECT_EQ(run("change_free_discount_receipt", {{"order_uuid", paid.uuid}, {"type", "sum"}, {"value", 50}}), refused);
    EXPECT_EQ(run("undo_discount_receipt", {{"order_uuid", paid.uuid}}), refused);
    EXPECT_EQ(item(row.uuid).total, 900);
    EXPECT_EQ(count("sync"), 0);
}

TEST_F(DiscountFlowsTest, ReadyItemDiscountKeepsEachItemsMinimumPrice)
{
    // From a total of 1200, a sum of 201 leaves 999, one below the minimum for two units of menu
    // 2, while 200 leaves exactly 1000. Equal to the minimum is allowed.
    addDiscount(21, {{"calc_type", "sum"}, {"sum", 201}});
    addDiscount(22, {{"calc_type", "sum"}, {"sum", 200}});
    struct Case
    {
        const char* name;
        int discountId;
        int firstMenu; // listed first
        QStringList result;
        int total;
    };
    const Case cases[] = {
        {"999 below 2 x 500", 21, 2, {"Невозможно применить скидку", "Цена должна быть выше минимальной"}, 1200},
        {"1000 equal to 2 x 500", 22, 2, {}, 1000},
        // The first listed item's menu has no minimum; the second item's own minimum still counts.
        {"own minimum of a later item", 21, 3, {"Невозможно применить скидку", "Цена должна быть выше минимальной"}, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceiptItem first = addItem(sale, c.firstMenu, {{"quantity", 2.0}, {"total", 1200}});
        // When menu 2 comes first, both names stand for one item and its uuid is listed twice. The
        // accepted case still ends at 1200 - 200 = 1000, so a repeated uuid does not take the
        // discount twice.
        const ReceiptItem bound = c.firstMenu == 2 ? first : addItem(sale, 2, {{"quantity", 2.0}, {"total", 1200}});
        EXPECT_EQ(run("change_discount_receipt_item", {{"id", c.discountId}, {"uuids_array", uuidsOf({first, bound})}}),
                  c.result);
        EXPECT_EQ(item(bound.uuid).total, c.total);
        // A refused discount leaves no trace: the total stays at 1200 and discount_id at 0.
        EXPECT_EQ(item(bound.uuid).discount_id, c.result.isEmpty() ? c.discountId : 0);
    }
}

TEST_F(DiscountFlowsTest, ReadyDiscountMustBeAvailableNow)
{
    // The fixture clock stands at Wednesday 12:00, inside 11:00-13:00 but before 13:00-14:00.
    // Discount 33 has intervals for Monday only, and a day without intervals does not restrict it.
    // The deleted 34 and the unknown 99 are answered alike.
    addDiscount(31, {{"calc_type", "percent"}, {"percent", 1000}, {"schedule", R"({"wednesday":[["11:00","13:00"]]})"}});
    addDiscount(32, {{"calc_type", "percent"}, {"percent", 1000}, {"schedule", R"({"wednesday":[["13:00","14:00"]]})"}});
    addDiscount(33, {{"calc_type", "percent"}, {"percent", 1000}, {"schedule", R"({"monday":[["13:00","14:00"]]})"}});
    addDiscount(34, {{"calc_type", "percent"}, {"percent", 1000}, {"deleted_at", 5}});
    struct Case
    {
        int id;
        QStringList result;
    };
    const Case cases[] = {
        {31, {}},
        {32, {"Невозможно применить скидку!", "Срок действия скидки истек"}},
        {33, {}}, // no interval for today
        {34, {"Невозможно применить скидку!", "Скидка недоступна"}},
        {99, {"Невозможно применить скидку!", "Скидка недоступна"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ReceiptItem row = addItem(sale, 1);
        EXPECT_EQ(run("change_discount_receipt_item", {{"id", c.id}, {"uuids_array", QJsonArray{row.uuid}}}), c.result);
        EXPECT_EQ(item(row.uuid).total, c.result.isEmpty() ? 900 : 1000);
        // Each case gets its own order, so a receipt discount accepted in one case cannot change
        // the totals of the next. The item flow and the receipt flow must give the same answer for
        // the same discount.
        const Order whole = addOrder();
        const ReceiptItem onReceipt = addItem(addReceipt(whole), 1);
        EXPECT_EQ(run("change_discount_receipt", {{"order_uuid", whole.uuid}, {"id", c.id}}), c.result);
        EXPECT_EQ(item(onReceipt.uuid).total, c.result.isEmpty() ? 900 : 1000);
    }
}

TEST_F(DiscountFlowsTest, ItemChangeSpreadsTheReceiptDiscountAgain)
{
    // The first receipt names a discount the list does not hold (and carries a
    // base percent, which is then not looked at); the second carries a sum.
    const Receipt first = addReceipt(named, {{"discount_id", 7}, {"discount_base_percent", 500}});
    const Receipt second = addReceipt(named, {{"discount_base_sum", 300}});
    // sale (no discount fields) comes first in the order's receipts; give it none.
    exec("UPDATE receipt SET deleted_at = 1 WHERE uuid = ?", {sale.uuid});
    const ReceiptItem a = addItem(first, 1);
    const ReceiptItem b = addItem(second, 3, {{"quantity", 2.0}, {"total", 1200}});
    EXPECT_EQ(run("change_free_discount_receipt_item", {{"type", "sum"}, {"value", 100}, {"uuids_array", QJsonArray{a.uuid}}}),
              QStringList());
    const ReceiptItem afterA = item(a.uuid);
    const ReceiptItem afterB = item(b.uuid);
    EXPECT_EQ(afterA.discount_amount, 100);
    // The base sum of 300 on the second receipt is spread over the items of both receipts. Only
    // the sum of the shares is checked, since the split between the items is not what this test
    // fixes. With the item discount the totals come to 2200 - 100 - 300 = 1800.
    EXPECT_EQ(afterA.discount_receipt + afterB.discount_receipt, 300);
    EXPECT_EQ(afterA.total + afterB.total, 1000 + 1200 - 100 - 300);
    EXPECT_EQ(receipt(first.uuid).discount_amount + receipt(second.uuid).discount_amount, 300);
}

TEST_F(DiscountFlowsTest, FreeReceiptDiscountValues)
{
    struct Case
    {
        const char* type;
        double value;
        int percent;
        int sum;
    };
    // Unlike the item flow, the receipt flow takes fractions. A percent is multiplied by 100 and
    // cut, so 99.999 becomes 9999 and not 10000; a sum is cut to a whole number, so 150.7 becomes
    // 150. An empty type is a sum here too.
    const Case cases[] = {
        {"percent", 12.5, 1250, 0},
        {"percent", 99.999, 9999, 0},
        {"sum", 150.7, 0, 150},
        {"", 40, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Order and receipt both start with discount 9; a free discount has to clear the id on
        // both.
        const Order whole = addOrder({{"discount_id", 9}});
        const Receipt receiptRow = addReceipt(whole, {{"discount_id", 9}});
        const ReceiptItem row = addItem(receiptRow, 1);
        EXPECT_EQ(run("change_free_discount_receipt", {{"order_uuid", whole.uuid}, {"type", c.type}, {"value", c.value}}),
                  QStringList());
        const Receipt after = receipt(receiptRow.uuid);
        EXPECT_EQ(after.discount_base_percent, c.percent);
        EXPECT_EQ(after.discount_id, 0);
        EXPECT_EQ(order(whole.uuid).discount_base_percent, c.percent);
        EXPECT_EQ(order(whole.uuid).discount_id, 0);
        // The share is rounded to the nearest whole, unlike the stored percent. For 1250 it is
        // (1250000 + 5000) / 10000 = 125. For 9999 it is (9999000 + 5000) / 10000 = 1000, the
        // whole price, where plain cutting would give 999.
        const int share = c.percent ? (1000 * c.percent + 5000) / 10000 : c.sum;
        EXPECT_EQ(item(row.uuid).discount_receipt, share);
        EXPECT_EQ(after.discount_amount, share);
    }
    EXPECT_EQ(env->currentOrder.value().uuid, current.uuid);
}

TEST_F(DiscountFlowsTest, ListedReceiptDiscountIsNamedEverywhere)
{
    addDiscount(7, {{"calc_type", "sum"}, {"sum", 300}, {"for", "receipt"}});
    // With two receipts the sum of 300 counts once for the whole order, not once per receipt,
    // although each receipt and the order itself name discount 7.
    const Receipt second = addReceipt(named);
    const ReceiptItem a = addItem(sale, 1);
    const ReceiptItem b = addItem(second, 3, {{"quantity", 2.0}, {"total", 1200}});
    EXPECT_EQ(run("change_discount_receipt", {{"order_uuid", named.uuid}, {"id", 7}}), QStringList());
    EXPECT_EQ(receipt(sale.uuid).discount_id, 7);
    EXPECT_EQ(receipt(second.uuid).discount_id, 7);
    EXPECT_EQ(order(named.uuid).discount_id, 7);
    EXPECT_EQ(order(named.uuid).discount_base_sum, 300);
    EXPECT_EQ(item(a.uuid).discount_receipt + item(b.uuid).discount_receipt, 300);
    QList<int> authors;
    // Both receipts change, but the order is queued once, under the user who ran the flow.
    EXPECT_EQ(outbox("order", named.uuid, &authors).size(), 1);
    EXPECT_EQ(authors, QList<int>{UserId});
}

TEST_F(DiscountFlowsTest, UndoItemDiscountWorkedNumbers)
{
    // The stored total is 2 x 1000 - 150 - 100 = 1750. The undo gives back only the item's own
    // 150, so 1900 remains with the receipt share of 100 still taken off, and the price becomes
    // 1900 / 2 = 950.
    const ReceiptItem plain = addItem(sale, 1, {{"quantity", 2.0}, {"discount_amount", 150}, {"discount_receipt", 100},
                                                 {"discount_id", 5}, {"discount_base_sum", 150}, {"total", 1750}});
    EXPECT_EQ(run("undo_discount_item", {{"uuids_array", QJsonArray{plain.uuid}}}), QStringList());
    ReceiptItem after = item(plain.uuid);
    EXPECT_EQ(after.total, 1900);
    EXPECT_EQ(after.price, 950);
    EXPECT_EQ(after.discount_amount, 0);
    EXPECT_EQ(after.discount_id, 0);
    EXPECT_EQ(after.discount_base_sum, 0);

    const ReceiptItem modified = addItem(sale, 1, {{"quantity", 2.0}, {"discount_amount", 150}, {"discount_receipt", 100},
                                                    {"is_recipe_change", true}});
    // The undo adds the change's own discount to its total, 200 + 20 = 220, and sets the price to
    // 220 / 2 = 110. The change marked as removed keeps its total and its discount.
    const ReceiptItemRecipeChange live = addChange(modified, {{"total", 200}, {"discount_amount", 20},
                                                              {"discount_receipt_amount", 10}, {"quantity", 2.0}});
    const ReceiptItemRecipeChange removed = addChange(modified, {{"total", 50}, {"discount_amount", 5},
                                                                 {"discount_receipt_amount", 4}, {"quantity", 1.0},
                                                                 {"is_removed", true}});
    EXPECT_EQ(run("undo_discount_item", {{"uuids_array", QJsonArray{modified.uuid}}}), QStringList());
    EXPECT_EQ(change(live.uuid).total, 220);
    EXPECT_EQ(change(live.uuid).price, 110);
    EXPECT_EQ(change(live.uuid).discount_amount, 0);
    EXPECT_EQ(change(removed.uuid).total, 50);
    EXPECT_EQ(change(removed.uuid).discount_amount, 5);
    // The item's own part is 2 x 1000 - 100 = 1900. Each recipe change then adds its total and its
    // receipt share, 220 + 10 and 50 + 4, which makes 2184; the removed change is counted as well.
    EXPECT_EQ(item(modified.uuid).total, 1900 + 220 + 10 + 50 + 4);
}

// Only the first uuid decides whether there is a discount to undo, so the order of the list
// matters. The same two items are refused with the undiscounted one in front and accepted the
// other way round.
TEST_F(DiscountFlowsTest, UndoItemRuleLooksAtTheFirstItem)
{
    const ReceiptItem without = addItem(sale, 1);
    const ReceiptItem with = addItem(sale, 1, {{"discount_amount", 100}, {"total", 900}});
    EXPECT_EQ(run("undo_discount_item", {{"uuids_array", QJsonArray{without.uuid, with.uuid}}}),
              QStringList({"Невозможно отменить скидку", "Скидка отсутствует"}));
    EXPECT_EQ(item(with.uuid).total, 900);
    EXPECT_EQ(run("undo_discount_item", {{"uuids_array", QJsonArray{with.uuid, without.uuid}}}), QStringList());
    EXPECT_EQ(item(with.uuid).total, 1000);
}

TEST_F(DiscountFlowsTest, UndoReceiptDiscountWorkedNumbers)
{
    // The discount is put on the receipt and the order by hand because SetUp has already stored
    // both without one.
    exec("UPDATE receipt SET discount_base_percent = 500, discount_amount = 10, discount_id = 3 WHERE uuid = ?",
         {sale.uuid});
    exec("UPDATE `order` SET discount_base_percent = 500, discount_id = 3 WHERE uuid = ?", {named.uuid});
    // The total of 1610 is 2 x 1000 - 300 - 90, the item's own discount and its receipt share,
    // without the recipe change added below.
    const ReceiptItem row = addItem(sale, 1, {{"quantity", 2.0}, {"discount_amount", 300}, {"discount_receipt", 90},
                                               {"is_recipe_change", true}, {"total", 1610}});
    const ReceiptItemRecipeChange live = addChange(row, {{"total", 200}, {"discount_receipt_amount", 10}, {"quantity", 2.0}});
    EXPECT_EQ(run("undo_discount_receipt", {{"order_uuid", named.uuid}}), QStringList());
    // Only the receipt share goes back: the change becomes 200 + 10 = 210, or 105 for each of its
    // two units. The item becomes 2000 - 300 + 210 = 1910, because its own discount of 300 stays.
    EXPECT_EQ(change(live.uuid).total, 210);
    EXPECT_EQ(change(live.uuid).price, 105);
    const ReceiptItem after = item(row.uuid);
    EXPECT_EQ(after.total, 1700 + 210);
    EXPECT_EQ(after.discount_receipt, 0);
    EXPECT_EQ(after.discount_amount, 300);
    const Receipt receiptAfter = receipt(sale.uuid);
    EXPECT_EQ(receiptAfter.discount_amount, 0);
    EXPECT_EQ(receiptAfter.discount_id, 0);
    EXPECT_EQ(receiptAfter.discount_base_percent, 0);
    EXPECT_EQ(order(named.uuid).discount_id, 0);
    EXPECT_EQ(order(named.uuid).discount_base_percent, 0);
    EXPECT_EQ(env->currentOrder.value().uuid, current.uuid);
}

TEST_F(DiscountFlowsTest, UndoReceiptDiscountOfTheClient)
{
    addDiscount(41, {{"type", "client_simple"}, {"percent", 500}});
    Client client;
    client.uuid = newUuid();
    client.discount_id = 41;
    client.created_at = 1;
    client.updated_at = 1;
    insert(client);
    // Two receipts, one without a base discount: the receipt rule refuses.
    addReceipt(named, {{"discount_base_percent", 500}});
    struct Case
    {
        const char* name;
        QString client;
        QJsonValue change;
        QStringList result;
    };
    // The cases run on one order, changing only its client. Without a client the receipt rule
    // answers, even with is_change_client set. With a client who has a discount, false is refused
    // with the client's own message and true is accepted.
    const Case cases[] = {
        {"no client", QString(), true, {"Невозможно отменить скидку", "Скидка отсутствует"}},
        {"client discount kept", client.uuid, false, {"Невозможно отменить скидку клиента", "Скидка отсутствует"}},
        {"client changed", client.uuid, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty client is bound as NULL, so the order has no client at all rather than one with
        // an empty uuid.
        exec("UPDATE `order` SET client_uuid = ? WHERE uuid = ?", {c.client.isEmpty() ? QVariant() : c.client, named.uuid});
        EXPECT_EQ(run("undo_discount_receipt", {{"order_uuid", named.uuid}, {"is_change_client", c.change}}), c.result);
    }
    // This covers the accepted case too: it returns no error and still queues nothing for sync.
    EXPECT_EQ(count("sync"), 0);
}

} // namespace
