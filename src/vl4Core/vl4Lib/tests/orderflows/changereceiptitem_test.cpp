/*
 * Runs the flows that change items of an order (free price, recipe modifiers, piece count, weighed
 * quantity, comment) against a real store and checks what each leaves behind. A test seeds rows
 * through the fixture's helpers, calls a flow by name with JSON arguments through run(), and reads
 * the rows again. An empty list from run() means the flow was accepted; otherwise it holds a title
 * and a detail text. Besides the rows, the tests look at the sync outbox, which names the changed
 * columns, and at the tables signalled as changed. A refused flow must leave all of these as they
 * were.
 */
#include "orderflowsfixture.h"

#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/receiptitemrecipechange.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <limits>

namespace {

// GoogleTest builds a new fixture object for each test, so menus and ids added inside one test do
// not reach the next. Menu 3, for example, has a minimum price in one test and none in another.
class ChangeReceiptItemTest : public OrderFlowsTest
{
protected:
    // Menu 1 is sold by the piece and menu 2 by quantity (is_bulk), both at 100 and on the same
    // nomenclature. The count flow and the bulk quantity flow need different ones: raising the
    // count of a menu 2 item is refused.
    void SetUp() override
    {
        OrderFlowsTest::SetUp();
        addNomenclature(10, QStringLiteral("product"), QStringLiteral("simple"));
        addMenu(1, 100, {{"nomenclature_id", 10}});
        addMenu(2, 100, {{"nomenclature_id", 10}, {"is_bulk", 1}});
        current = addOrder();
        sale = addReceipt(current);
    }

    // Reads the modifiers by the item's uuid at each call, so the ReceiptItem passed in may be out
    // of date. A list fetched before a flow has to be fetched again after it.
    QList<ReceiptItemRecipeChange> modifiers(const ReceiptItem& owner)
    {
        return logic->receiptItem(owner.uuid).receiptItemRecipeChanges().result();
    }
    // The flow's "mod_items" argument is an object that holds the array under "modItems", not the
    // array itself. An empty array is a valid set and differs from leaving the argument out.
    static QJsonObject mods(const QJsonArray& entries) { return QJsonObject{{"modItems", entries}}; }

    // Both are copies taken at setup and do not follow the store. Expectations therefore read
    // through order(), receipt() and item(), and these serve for their uuids or as a template for
    // a changed row.
    Order current;
    Receipt sale;
};

TEST_F(ChangeReceiptItemTest, FreePrice)
{
    // Menu 3 has a minimum of 500, menu 4 is free without a minimum, and menu 5 is not free at
    // all. The zero price cases need the last two: zero is refused for a free price and accepted
    // otherwise.
    addMenu(3, 100, {{"nomenclature_id", 10}, {"is_free_price", 1}, {"min_price", 500}});
    addMenu(4, 100, {{"nomenclature_id", 10}, {"is_free_price", 1}});
    addMenu(5, 100, {{"nomenclature_id", 10}});
    struct Case {
        const char* name;
        int menuId;
        double quantity;
        int value;
        QStringList result;
        int price;
        int total;
    };
    // The total is rounded first and the unit price follows from it: 0.333 × 100 = 33.3 gives a
    // total of 33, and 33 / 0.333 = 99.1 gives a price of 99, though the menu price entered is
    // 100. A refused case ends with 100 and 100, the values the row was added with; even the row
    // of quantity 0 starts with a total of 100.
    const Case cases[] = {
        {"equal to the minimum", 3, 1, 500, {}, 500, 500},
        {"below the minimum", 3, 1, 499, {"Невозможно применить цену", "Свободная цена должна быть выше минимальной"}, 100, 100},
        {"zero for a free price", 4, 1, 0, {"Невозможно применить цену", "Свободная цена не может быть нулевой"}, 100, 100},
        {"zero without a free price", 5, 1, 0, {}, 0, 0},
        {"negative", 5, 1, -1, {"Невозможно применить цену", "Цена не может быть отрицательной"}, 100, 100},
        {"weighed item", 4, 1.5, 100, {}, 100, 150},
        {"rounding half up", 4, 0.333, 100, {}, 99, 33},
        {"zero quantity", 4, 0, 100, {"Невозможно применить цену", "Количество должно быть больше нуля"}, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceiptItem row = addItem(sale, c.menuId, {{"quantity", c.quantity}});
        // The array also carries a uuid that names no item. The flow has to pass over it and still
        // price the real row, so the accepted cases expect an empty result.
        EXPECT_EQ(run(QStringLiteral("change_free_price_item"),
                      {{"uuid", row.uuid}, {"value", c.value}, {"uuids_array", QJsonArray{row.uuid, "no-such-item"}}}),
                  c.result);
        const ReceiptItem after = item(row.uuid);
        EXPECT_EQ(after.price, c.price);
        EXPECT_EQ(after.total, c.total);
        if (c.result.isEmpty()) {
            EXPECT_EQ(after.menu_price, c.value);
            // One outbox row with exactly these three columns: a second row, or a column that did
            // not change, would fail the comparison.
            EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), row.uuid),
                      QStringList({keys({"menu_price", "price", "total"})}));
        } else {
            // The refusal has to come before anything is queued, or other readers of the outbox
            // would get a change that the row itself does not show.
            EXPECT_TRUE(outboxKeys(QStringLiteral("receipt_item"), row.uuid).isEmpty());
        }
    }
}

TEST_F(ChangeReceiptItemTest, RecipeChangesOfAnItem)
{
    // Group 6 is of type "change" and group 8 of type "add", and the two are charged differently.
    // Option 7 belongs to the first, options 9 and 11 to the second, and 11 is also marked as a
    // free substitute.
    insertRow(QStringLiteral("recipe_change"), {{"id", 6}, {"type", "change"}});
    insertRow(QStringLiteral("recipe_change"), {{"id", 8}, {"type", "add"}});
    insertRow(QStringLiteral("recipe_change_to"), {{"id", 7}, {"recipe_change_id", 6}});
    insertRow(QStringLiteral("recipe_change_to"), {{"id", 9}, {"recipe_change_id", 8}});
    insertRow(QStringLiteral("recipe_change_to"), {{"id", 11}, {"recipe_change_id", 8}, {"is_sub_free", 1}});

    // An option of a change group is charged per unit of the item: 2.5 × 100.
    const ReceiptItem weighed = addItem(sale, 1, {{"quantity", 2.5}, {"menu_price", 100}, {"price", 100}, {"total", 250}});
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_recipe"),
                  {{"receipt_item_uuid", weighed.uuid},
                   {"mod_items", mods({QJsonObject{{"qty", 1}, {"price", 100}, {"recipeChangeToId", 7}}})}}),
              QStringList());
    QList<ReceiptItemRecipeChange> rows = modifiers(weighed);
    ASSERT_EQ(rows.size(), 1);
    // base_price keeps the price of one unit as it was sent, while price holds the amount for this
    // item's quantity. Later recalculations need the base, since 250 alone does not tell the unit
    // price.
    EXPECT_EQ(rows.first().base_price, 100);
    EXPECT_EQ(rows.first().price, 250);
    EXPECT_EQ(rows.first().total, 250);
    // The item's own 2.5 × 100 = 250 plus the modifier's 250.
    EXPECT_EQ(item(weighed.uuid).total, 500);
    EXPECT_TRUE(item(weighed.uuid).is_recipe_change);

    // Menu price 300 × 2 with modifiers worth 150: price 375, total 750 (= 375 × 2).
    const ReceiptItem pair = addItem(sale, 1, {{"quantity", 2.0}, {"menu_price", 300}, {"price", 300}, {"total", 600}});
    const QJsonArray set{QJsonObject{{"qty", 1}, {"price", 100}, {"recipeChangeToId", 9}},
                         QJsonObject{{"qty", 1}, {"price", 50}, {"recipeChangeToId", 11}}};
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_recipe"), {{"receipt_item_uuid", pair.uuid}, {"mod_items", mods(set)}}),
              QStringList());
    // Options of an "add" group are charged once for the row and not per unit: 2 × 300 + 100 + 50
    // = 750, and the unit price is then 750 / 2 = 375. Charged per unit as in a "change" group,
    // they would have made it 900.
    EXPECT_EQ(item(pair.uuid).price, 375);
    EXPECT_EQ(item(pair.uuid).total, 750);
    EXPECT_FALSE(item(pair.uuid).in_work);

    // The same set again writes nothing and signals nothing.
    const qint64 outbox = count(QStringLiteral("sync"));
    // Cleared because the previous call has signalled its own changes; without this the check for
    // silence below would see those.
    signalled.clear();
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_recipe"), {{"receipt_item_uuid", pair.uuid}, {"mod_items", mods(set)}}),
              QStringList());
    EXPECT_EQ(count(QStringLiteral("sync")), outbox);
    EXPECT_TRUE(signalled.isEmpty());

    // Only the quantity of one option changes: the row keeps its uuid and base price.
    const QString kept = modifiers(pair).first().uuid;
    // Rows are matched by recipeChangeToId: option 9 goes from quantity 1 to 2 and must stay the
    // same row, not be deleted and inserted anew. Option 11 is sent again unchanged, because an
    // option left out of the set is removed.
    const QJsonArray more{QJsonObject{{"qty", 2}, {"price", 100}, {"recipeChangeToId", 9}},
                          QJsonObject{{"qty", 1}, {"price", 50}, {"recipeChangeToId", 11}}};
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_recipe"), {{"receipt_item_uuid", pair.uuid}, {"mod_items", mods(more)}}),
              QStringList());
    rows = modifiers(pair);
    ASSERT_EQ(rows.size(), 2);
    // The order in which the rows come back is not relied on, so the kept one is looked up by its
    // uuid.
    const auto keptRow = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.uuid == kept; });
    ASSERT_NE(keptRow, rows.end());
    EXPECT_EQ(keptRow->recipe_change_to_id, 9);
    EXPECT_EQ(keptRow->base_price, 100);
    EXPECT_EQ(keptRow->total, 200);
    // 2 × 300 for the item, 2 × 100 for option 9 and 50 for option 11.
    EXPECT_EQ(item(pair.uuid).total, 850);

    // A free substitute with a negative quantity costs nothing, also when sent again.
    const QJsonArray substitute{QJsonObject{{"qty", -1}, {"price", 40}, {"recipeChangeToId", 11}}};
    // The set replaces the previous one: option 9 is absent and goes, option 11 stays as the
    // single row. Option 11 cost 50 with a positive quantity; with −1 it counts as a substitute
    // and costs 0, so the item is back at 2 × 300 = 600.
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_recipe"),
                  {{"receipt_item_uuid", pair.uuid}, {"mod_items", mods(substitute)}}),
              QStringList());
    rows = modifiers(pair);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().price, 0);
    EXPECT_EQ(rows.first().total, 0);
    EXPECT_EQ(item(pair.uuid).total, 600);

    // An empty set removes every modifier and keeps the item's flag.
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_recipe"), {{"receipt_item_uuid", pair.uuid}, {"mod_items", mods({})}}),
              QStringList());
    EXPECT_TRUE(modifiers(pair).isEmpty());
    EXPECT_EQ(item(pair.uuid).price, 300);
    EXPECT_EQ(item(pair.uuid).total, 600);
    // The flag stays set although no modifier is left, so it must not be read as "this item has
    // modifiers now".
    EXPECT_TRUE(item(pair.uuid).is_recipe_change);

    // The item is looked up before the modifiers matter: the call without "mod_items" is answered
    // with the missing position.
    EXPECT_EQ(run(QStringLiteral("change_receipt_item_recipe"), {{"receipt_item_uuid", "missing"}}),
              QStringList({"Невозможно изменить заказ!", "Позиция не найдена"}));
}

TEST_F(ChangeReceiptItemTest, UpAddsPiecesOfTheRow)
{
    // The recipe costs 90 for a quantity_in of 3, so one piece carries 90 / 3 = 30 on top of the
    // menu price.
    insertRow(QStringLiteral("recipe"), {{"id", 3}, {"uuid", "r3"}, {"price", 90}, {"quantity_in", 3}, {"created_at", 1},
                                          {"updated_at", 1}});
    const ReceiptItem a = addItem(sale, 1, {{"recipe_id", 3}, {"comment", "no onion"}});
    const ReceiptItem b = addItem(sale, 1, {{"recipe_id", 3}});
    // Three uuids sent (one names no row) and a count of 5: two pieces are added.
    ASSERT_EQ(run(QStringLiteral("up_receipt_item_qty"), {{"qty", 5.7}, {"uuids_array", QJsonArray{a.uuid, b.uuid, "x"}}}),
              QStringList());
    const QList<ReceiptItem> items = logic->receipt(sale.uuid).items().result();
    ASSERT_EQ(items.size(), 4);
    int added = 0;
    for (const ReceiptItem& piece : items) {
        // The two original rows are skipped, so the checks below see just the pieces the flow
        // made.
        if (piece.uuid == a.uuid || piece.uuid == b.uuid)
            continue;
        ++added;
        EXPECT_EQ(piece.price, 130); // menu price 100 + recipe 90 / 3
        EXPECT_EQ(piece.total, 130);
        EXPECT_EQ(piece.recipe_price, 30);
        // Only the first row of the array has this comment, so both new pieces are modelled on
        // that row and not on the second one.
        EXPECT_EQ(piece.comment, QStringLiteral("no onion"));
        EXPECT_EQ(piece.status, QStringLiteral("pending"));
        EXPECT_EQ(piece.created_by, UserId);
        EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), piece.uuid).size(), 1);
    }
    EXPECT_EQ(added, 2);
    EXPECT_EQ(signalledTables(), QSet<QString>({"receipt_item", "receipt", "order"}));

    // An item sold by quantity is one row whatever its amount, so adding pieces to it is refused.
    const ReceiptItem weighed = addItem(sale, 2);
    EXPECT_EQ(run(QStringLiteral("up_receipt_item_qty"), {{"qty", 3}, {"uuids_array", QJsonArray{weighed.uuid}}}),
              QStringList({"Невозможно изменить заказ", "Ошибка логики приложения"}));
    EXPECT_EQ(run(QStringLiteral("up_receipt_item_qty"), {{"qty", 3}}), QStringList({"Нет позиций для увеличения", ""}));
}

TEST_F(ChangeReceiptItemTest, DownRemovesPiecesNotInWorkFirst)
{
    // The idle piece stands between the two busy ones in the array, so a flow that simply removed
    // from either end would not be sure to pick it.
    const ReceiptItem busy1 = addItem(sale, 1, {{"in_work", true}});
    const ReceiptItem idle = addItem(sale, 1);
    const ReceiptItem busy2 = addItem(sale, 1, {{"in_work", true}});
    // The count is the number to keep, not the number to remove: three rows with a count of 1 lose
    // two.
    ASSERT_EQ(run(QStringLiteral("down_receipt_item_qty"),
                  {{"qty", 1}, {"reason_uuid", "reason-1"}, {"uuids_array", QJsonArray{busy1.uuid, idle.uuid, busy2.uuid}}}),
              QStringList());
    int removed = 0;
    // Which of the two busy pieces goes is left open. The loop checks whichever rows were removed,
    // and the remaining one is found afterwards by its deleted_at of 0.
    for (const ReceiptItem& piece : {busy1, idle, busy2}) {
        const ReceiptItem after = item(piece.uuid);
        if (after.deleted_at != 0) {
            ++removed;
            EXPECT_EQ(after.warehouse_writeoff_reason_uuid, QStringLiteral("reason-1"));
            EXPECT_FALSE(after.in_work);
            EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), piece.uuid),
                      QStringList({keys({"warehouse_writeoff_reason_uuid", "in_work", "deleted_at"})}));
        }
    }
    EXPECT_EQ(removed, 2);
    EXPECT_NE(item(idle.uuid).deleted_at, 0);
    EXPECT_EQ(receipt(sale.uuid).deleted_at, 0);

    // Removing the last live piece removes the receipt with it.
    const ReceiptItem last = item(busy1.uuid).deleted_at == 0 ? busy1 : busy2;
    // No reason is given here, so a removal does not require one. The receipt goes in the same
    // flow, since a receipt without live items is not kept.
    ASSERT_EQ(run(QStringLiteral("down_receipt_item_qty"), {{"qty", 0}, {"uuids_array", QJsonArray{last.uuid}}}),
              QStringList());
    EXPECT_NE(receipt(sale.uuid).deleted_at, 0);
    // The receipt's deletion is queued as one outbox row together with its discount, which is
    // recalculated as its items go.
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt"), sale.uuid), QStringList({keys({"discount_amount", "deleted_at"})}));

    EXPECT_EQ(run(QStringLiteral("down_receipt_item_qty"), {{"qty", 1}}),
              QStringList({"Нет позиций для уменьшения", ""}));
    // The item named here is already removed, yet the answer is about the count.
    EXPECT_EQ(run(QStringLiteral("down_receipt_item_qty"), {{"qty", -1}, {"uuids_array", QJsonArray{idle.uuid}}}),
              QStringList({"Невозможно изменить заказ", "Количество не может быть отрицательным"}));
}

// A count or quantity that no order holds (a huge or non-finite number from a
// device) is refused before a row is built or removed; the count at the bound
// is taken.
TEST_F(ChangeReceiptItemTest, QuantitiesNoOrderHoldsAreRefused)
{
    const ReceiptItem piece = addItem(sale, 1);
    const ReceiptItem weighed = addItem(sale, 2, {{"quantity", 1.5}});
    const QJsonArray row{piece.uuid};
    // Infinity and NaN need a check of their own: each comparison of NaN with a bound by < or > is
    // false, so a test for "more than 1000" alone would let it through.
    const double infinite = std::numeric_limits<double>::infinity();
    const double none = std::numeric_limits<double>::quiet_NaN();
    const QStringList tooMany{"Невозможно изменить заказ", "Количество не может быть больше 1000"};
    const QStringList invalid{"Невозможно изменить заказ", "Неверное количество"};
    struct Case {
        const char* name;
        const char* flow;
        QJsonObject args;
        QStringList result;
    };
    // 1e19 lies above the largest qint64, about 9.22e18, and converting such a double to an
    // integer is undefined in C++. The bound therefore has to be tested on the double, before any
    // conversion. Finite numbers get the message with the bound, non-finite ones the message about
    // an invalid quantity.
    const Case cases[] = {
        {"a count above the bound", "up_receipt_item_qty", {{"qty", 5000}, {"uuids_array", row}}, tooMany},
        {"a count beyond a qint64", "up_receipt_item_qty", {{"qty", 1e19}, {"uuids_array", row}}, tooMany},
        {"a count beyond any", "up_receipt_item_qty", {{"qty", 1e300}, {"uuids_array", row}}, tooMany},
        {"an infinite count", "up_receipt_item_qty", {{"qty", infinite}, {"uuids_array", row}}, invalid},
        {"a count that is no number", "up_receipt_item_qty", {{"qty", none}, {"uuids_array", row}}, invalid},
        {"lowered to infinity", "down_receipt_item_qty", {{"qty", infinite}, {"uuids_array", row}}, invalid},
        {"lowered to no number", "down_receipt_item_qty", {{"qty", none}, {"uuids_array", row}}, invalid},
        {"an infinite weight", "change_receipt_item_bulk_qty", {{"uuid", weighed.uuid}, {"qty", infinite}}, invalid},
        {"a weight that is no number", "change_receipt_item_bulk_qty", {{"uuid", weighed.uuid}, {"qty", none}},
         invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(QString::fromLatin1(c.flow), c.args), c.result);
    }
    EXPECT_EQ(count(QStringLiteral("receipt_item")), 2);
    EXPECT_EQ(item(piece.uuid).deleted_at, 0);
    EXPECT_EQ(item(weighed.uuid).deleted_at, 0);
    // The outbox can be compared with 0 because seeding rows through the fixture's helpers queues
    // nothing.
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());

    // One row raised to 1000 gains 999 pieces. The weighed item is of menu 2, so the count by menu
    // 1 sees only the pieces.
    ASSERT_EQ(run(QStringLiteral("up_receipt_item_qty"), {{"qty", 1000}, {"uuids_array", row}}), QStringList());
    EXPECT_EQ(count(QStringLiteral("receipt_item"), QStringLiteral("menu_id = 1 AND deleted_at IS NULL")), 1000);
    // Lowering to far more than the row holds removes nothing.
    ASSERT_EQ(run(QStringLiteral("down_receipt_item_qty"), {{"qty", 1e300}, {"uuids_array", row}}), QStringList());
    EXPECT_EQ(item(piece.uuid).deleted_at, 0);
}

TEST_F(ChangeReceiptItemTest, BulkQuantityOfAKegPour)
{
    // The keg holds 50 and 40 are used, of which 5 are the pour below. The action links the pour
    // to the keg; through it a change of the item's quantity can take back the old 5 before adding
    // the new amount.
    insertRow(QStringLiteral("keg"), {{"uuid", "keg-1"}, {"quantity", 50}, {"used_quantity", 40}, {"created_at", 1},
                                      {"updated_at", 1}});
    const ReceiptItem poured = addItem(sale, 2, {{"quantity", 5.0}, {"menu_price", 10}, {"price", 10}, {"total", 50}});
    KegAction action;
    action.uuid = uuid();
    action.keg_uuid = QStringLiteral("keg-1");
    action.type = KegAction::TYPE_SELL;
    action.quantity = 5;
    action.receipt_item_uuid = poured.uuid;
    action.created_at = nowSecs() - 10;
    insert(action);

    // 40 − 5 + 16 is more than the keg holds: refused, nothing written.
    EXPECT_EQ(run(QStringLiteral("change_receipt_item_bulk_qty"), {{"uuid", poured.uuid}, {"qty", 16}}),
              QStringList({"Объем больше, чем осталось в кеге", ""}));
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_DOUBLE_EQ(logic->keg("keg-1").keg().result().used_quantity, 40);

    // 40 − 5 + 15 = 50 is accepted.
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_bulk_qty"),
                  {{"uuid", poured.uuid}, {"qty", 15}, {"reason_uuid", "r"}}),
              QStringList());
    EXPECT_DOUBLE_EQ(logic->keg("keg-1").keg().result().used_quantity, 50);
    // A bulk quantity is not edited in place: the old item is marked deleted and a new one with
    // its own uuid takes over. Callers that keep the old uuid hold a removed item after the flow.
    EXPECT_NE(item(poured.uuid).deleted_at, 0);
    const QList<ReceiptItem> live = logic->receipt(sale.uuid).items().result();
    ASSERT_EQ(live.size(), 1);
    EXPECT_DOUBLE_EQ(live.first().quantity, 15);
    EXPECT_EQ(live.first().total, 150);
    EXPECT_EQ(live.first().price, 10);
    // The keg action is replaced along with the item, so the new item has an action of 15 and the
    // old action of 5 is marked deleted. Were both live, the keg's history would add up to more
    // than its used quantity.
    const KegAction newAction = logic->receiptItem(live.first().uuid).kegAction().result();
    EXPECT_DOUBLE_EQ(newAction.quantity, 15);
    EXPECT_NE(logic->kegAction(action.uuid).kegAction().result().deleted_at, 0);

    // Quantity 0 removes the item, gives the keg its quantity back, and the
    // order is not among the changed tables.
    signalled.clear();
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_bulk_qty"), {{"uuid", live.first().uuid}, {"qty", 0}}),
              QStringList());
    // 50 − 15 = 35, which is also the 40 from the start without the first pour of 5.
    EXPECT_DOUBLE_EQ(logic->keg("keg-1").keg().result().used_quantity, 35);
    EXPECT_NE(item(live.first().uuid).deleted_at, 0);
    // It was the receipt's last live item, so the receipt is removed with it, as when the count of
    // pieces is lowered to 0.
    EXPECT_NE(receipt(sale.uuid).deleted_at, 0);
    EXPECT_FALSE(signalledTables().contains(QStringLiteral("order")));

    EXPECT_EQ(run(QStringLiteral("change_receipt_item_bulk_qty"), {{"uuid", poured.uuid}, {"qty", -1}}),
              QStringList({"Невозможно изменить заказ", "Количество не может быть отрицательным"}));
}

TEST_F(ChangeReceiptItemTest, BulkQuantityMovesAndRepricesModifiers)
{
    insertRow(QStringLiteral("recipe_change"), {{"id", 6}, {"type", "change"}});
    insertRow(QStringLiteral("recipe_change_to"), {{"id", 7}, {"recipe_change_id", 6}});
    // The seeded values agree with each other: 1.0 × 1000 for the item and 1500 for its modifier
    // make 2500.
    const ReceiptItem old = addItem(sale, 2, {{"quantity", 1.0}, {"menu_price", 1000}, {"price", 2500}, {"total", 2500},
                                              {"is_recipe_change", true}});
    const ReceiptItemRecipeChange change =
        addChange(old, {{"recipe_change_to_id", 7}, {"base_price", 1500}, {"price", 1500}, {"quantity", 1.0},
                          {"total", 1500}});
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_bulk_qty"), {{"uuid", old.uuid}, {"qty", 0.5}}), QStringList());
    const QList<ReceiptItem> live = logic->receipt(sale.uuid).items().result();
    ASSERT_EQ(live.size(), 1);
    const QList<ReceiptItemRecipeChange> moved = modifiers(live.first());
    ASSERT_EQ(moved.size(), 1);
    // The same uuid shows that the modifier row was moved to the new item and not copied. It is
    // repriced from base_price, 1500 per unit, so repeated changes of quantity do not build on an
    // amount already scaled.
    EXPECT_EQ(moved.first().uuid, change.uuid);
    EXPECT_EQ(moved.first().price, 750); // 0.5 × 1500
    EXPECT_EQ(moved.first().total, 750);
    EXPECT_EQ(live.first().total, 1250); // 0.5 × 1000 + 750
    // The unit price is the total over the quantity, 1250 / 0.5 = 2500. It does not change here
    // because both parts scale with the quantity.
    EXPECT_EQ(live.first().price, 2500);
}

TEST_F(ChangeReceiptItemTest, Comment)
{
    const ReceiptItem a = addItem(sale, 1, {{"comment", "old"}});
    const ReceiptItem b = addItem(sale, 1);
    // The 42 is not a string and so names no item; it is passed over like an unknown uuid.
    ASSERT_EQ(run(QStringLiteral("change_receipt_item_comment"),
                  {{"comment", "без лука"}, {"uuids_array", QJsonArray{a.uuid, b.uuid, 42}}}),
              QStringList());
    EXPECT_EQ(item(a.uuid).comment, QStringLiteral("без лука"));
    EXPECT_EQ(item(b.uuid).comment, QStringLiteral("без лука"));
    // Both rows of one call carry the same time of change.
    EXPECT_EQ(item(a.uuid).updated_at, item(b.uuid).updated_at);
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), a.uuid), QStringList({keys({"comment"})}));
    // A comment touches no amounts, so neither the receipt nor the order is signalled, unlike
    // after a change of the count.
    EXPECT_EQ(signalledTables(), QSet<QString>({"receipt_item"}));

    ASSERT_EQ(run(QStringLiteral("change_receipt_item_comment"), {{"uuids_array", QJsonArray{a.uuid}}}), QStringList());
    // Leaving the comment out clears it to NULL in the store. The column is read directly, since
    // the entity gives an empty string for it and could not tell NULL from ''.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT comment FROM receipt_item WHERE uuid = ?"), {a.uuid}).isNull());

    EXPECT_EQ(run(QStringLiteral("change_receipt_item_comment"), {{"comment", "x"}}),
              QStringList({"Не найдены позиции", ""}));
    // The order of the items is checked, whichever order is current.
    Order paid = current;
    paid.is_paid = true;
    insert(paid);
    // The current order is now a different one that is not paid. A flow that checked the current
    // order instead of the items' own would let the three changes below pass.
    env->currentOrder.setValue(addOrder(QStringLiteral("2"), false));
    EXPECT_EQ(run(QStringLiteral("change_receipt_item_comment"), {{"comment", "x"}, {"uuids_array", QJsonArray{a.uuid}}}),
              QStringList({"Невозможно изменить заказ!", "Заказ оплачен"}));
    EXPECT_EQ(run(QStringLiteral("change_receipt_item_recipe"), {{"receipt_item_uuid", a.uuid}}),
              QStringList({"Невозможно изменить заказ!", "Заказ оплачен"}));
    EXPECT_EQ(run(QStringLiteral("change_receipt_item_bulk_qty"), {{"uuid", a.uuid}, {"qty", 2}}),
              QStringList({"Невозможно изменить заказ", "Заказ оплачен"}));
    // Still empty from the earlier clearing: the refused "x" was not written.
    EXPECT_TRUE(item(a.uuid).comment.isEmpty());
}

// A paid order keeps its prices: the free-price flow and a client attached
// through the order parameters (which re-discounts the order) ask the same
// rule as the other item flows; the order's other parameters may still change.
TEST_F(ChangeReceiptItemTest, APaidOrderIsNeitherRepricedNorRediscounted)
{
    addMenu(3, 100, {{"nomenclature_id", 10}, {"is_free_price", 1}});
    const ReceiptItem row = addItem(sale, 3);
    // The client carries an active discount, so attaching it would change the item's amounts.
    // Without the discount, a flow that ignored the paid state might leave the same prices and go
    // unnoticed.
    insertRow(QStringLiteral("discount"), {{"id", 4}, {"type", "client_simple"}, {"name", "d"}, {"percent", 500},
                                           {"sum", 0}, {"entity", "e"}, {"entity_io_type", "t"},
                                           {"calc_type", "percent"}, {"is_active", 1}});
    insertRow(QStringLiteral("client"), {{"uuid", "client-1"}, {"is_active", 1}, {"is_male", 1}, {"discount_id", 4}});
    Order paid = current;
    paid.is_paid = true;
    insert(paid); // the store says paid; the environment's copy does not
    const qint64 outbox = count(QStringLiteral("sync"));

    EXPECT_EQ(run(QStringLiteral("change_free_price_item"),
                  {{"uuid", row.uuid}, {"value", 700}, {"uuids_array", QJsonArray{row.uuid}}}),
              QStringList({"Невозможно применить цену", "Заказ оплачен"}));
    // The whole call is refused, not just the new discount: the order's client_uuid must stay
    // empty too.
    EXPECT_EQ(run(QStringLiteral("change_parameters_order_flow"),
                  {{"order_uuid", current.uuid}, {"client_uuid", "client-1"}}),
              QStringList({"Невозможно изменить заказ!", "Заказ оплачен"}));
    EXPECT_EQ(item(row.uuid).price, 100);
    EXPECT_EQ(item(row.uuid).discount_receipt, 0);
    EXPECT_TRUE(order(current.uuid).client_uuid.isEmpty());
    EXPECT_EQ(count(QStringLiteral("sync")), outbox);

    // The same flow on the same paid order passes when no client is given, because a comment does
    // not lead to new prices.
    EXPECT_EQ(run(QStringLiteral("change_parameters_order_flow"),
                  {{"order_uuid", current.uuid}, {"comment", "у окна"}}),
              QStringList());
    EXPECT_EQ(order(current.uuid).comment, QStringLiteral("у окна"));
}

// The environment's current order follows the store: it takes the flow's
// order only once the flow's transaction has committed, and not at all when
// the flow fails after writing the order.
TEST_F(ChangeReceiptItemTest, TheCurrentOrderChangesOnlyAfterCommit)
{
    insertRow(QStringLiteral("recipe_change"), {{"id", 8}, {"type", "add"}});
    insertRow(QStringLiteral("recipe_change_to"), {{"id", 9}, {"recipe_change_id", 8}});
    addMenu(3, 100, {{"nomenclature_id", 10}, {"is_free_price", 1}});
    // Each flow gets an item of its own, so what one case changes does not alter the starting
    // point of the next.
    const ReceiptItem piece = addItem(sale, 1);
    const ReceiptItem weighed = addItem(sale, 2, {{"quantity", 1.5}, {"in_work", 1}});
    const ReceiptItem free = addItem(sale, 3);
    const ReceiptItem dish = addItem(sale, 1);

    // Each time the current order changes (on the flow's thread), what another
    // connection of the store sees of the flow's outbox rows at that moment.
    QList<qint64> seenAtChange;
    // The direct connection runs the lambda inside the signal, before the flow goes on; a queued
    // one would run later, when the commit is over in any case, and prove nothing. A second SQLite
    // connection does not see uncommitted rows, so its count tells whether the commit came first.
    // It is opened anew each time because a QSqlDatabase may be used only in the thread that
    // created it.
    QObject::connect(&env->currentOrder, &PrivateEnvVariable::changed, env.get(), [&] {
        const QString name = QStringLiteral("observer-%1").arg(seenAtChange.size());
        {
            QSqlDatabase observer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            observer.setDatabaseName(store.path());
            observer.open();
            QSqlQuery query(observer);
            query.exec(QStringLiteral("SELECT COUNT(*) FROM sync"));
            // A failed query is recorded as −1, which equals no row count and so fails the
            // comparison at the end.
            seenAtChange << (query.next() ? query.value(0).toLongLong() : -1);
        }
        // The block above has ended by now, and with it the query and the database handle. Qt
        // requires that before the connection is removed, otherwise it warns that the connection
        // is still in use.
        QSqlDatabase::removeDatabase(name);
    }, Qt::DirectConnection);

    struct Case
    {
        const char* flow;
        QJsonObject args;
    };
    const QList<Case> cases = {
        {"up_receipt_item_qty", {{"qty", 3}, {"uuids_array", QJsonArray{piece.uuid}}}},
        {"change_free_price_item", {{"uuid", free.uuid}, {"value", 300}, {"uuids_array", QJsonArray{free.uuid}}}},
        {"change_receipt_item_bulk_qty", {{"uuid", weighed.uuid}, {"qty", 0.5}}},
        {"change_receipt_item_recipe",
         {{"receipt_item_uuid", dish.uuid},
          {"mod_items", mods({QJsonObject{{"qty", 1}, {"price", 40}, {"recipeChangeToId", 9}}})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        // A store that refuses the items: the flow fails after its order was
        // prepared, and the current order stays as it was.
        // (A change of a stored item is an update of its row, a new one an
        // insert: both are refused.)
        exec(QStringLiteral("CREATE TRIGGER refuse_items BEFORE INSERT ON receipt_item "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        exec(QStringLiteral("CREATE TRIGGER refuse_item_changes BEFORE UPDATE ON receipt_item "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The environment holds an older copy of the order, so that taking
        // the stored one is a change that shows.
        Order stale = order(current.uuid);
        stale.updated_at -= 100;
        // Setting the stale copy is itself a change that the observer records, so the list is
        // cleared right after it and before the flow runs.
        env->currentOrder.setValue(stale);
        seenAtChange.clear();
        // The same arguments are used again below once the triggers are gone. That works only if
        // the refused run left nothing behind.
        const QStringList refused = run(QString::fromLatin1(c.flow), c.args);
        ASSERT_FALSE(refused.isEmpty());
        EXPECT_TRUE(seenAtChange.isEmpty());
        EXPECT_EQ(env->currentOrder.value().updated_at, stale.updated_at);
        exec(QStringLiteral("DROP TRIGGER refuse_items"));
        exec(QStringLiteral("DROP TRIGGER refuse_item_changes"));

        ASSERT_EQ(run(QString::fromLatin1(c.flow), c.args), QStringList());
        EXPECT_EQ(env->currentOrder.value().updated_at, order(current.uuid).updated_at);
        EXPECT_FALSE(seenAtChange.isEmpty());
        // The count seen at each change must equal the final one: a smaller number would mean that
        // some of the flow's outbox rows were still uncommitted when the current order changed.
        for (const qint64 seen : std::as_const(seenAtChange))
            EXPECT_EQ(seen, count(QStringLiteral("sync"))) << "the order changed before its rows were committed";
    }
}

} // namespace
