/*
 * Runs the create_receipt_item flow against a database with seeded menu, order, receipt and keg
 * rows, then checks what the flow answered and what it left behind. A test seeds its rows, calls
 * create(), and reads the stored records back through item(), receipt() or logic. An accepted call
 * answers with the single string "false", while a refusal answers with two strings. Side effects
 * are checked in two more places: the outbox rows in the "sync" table and the set of signalled
 * tables. Tests with a case table keep one database for all their cases, so they use fresh uuids
 * or orders and compare running counts.
 */
#include "orderflowsfixture.h"

#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/receiptitemrecipechange.h"

#include <limits>

namespace {

class CreateReceiptItemTest : public OrderFlowsTest
{
protected:
    void SetUp() override
    {
        OrderFlowsTest::SetUp();
        addNomenclature(10, QStringLiteral("product"), QStringLiteral("simple"));
        addNomenclature(20, QStringLiteral("recipe"), QStringLiteral("simple"));
        addNomenclature(30, QStringLiteral("product"), QStringLiteral("keg_alcohol"));
        // Most expected prices below start from this 150. The row sets neither a taxation nor a
        // free price, so tests of those add menu rows of their own.
        addMenu(1, 150, {{"nomenclature_id", 10}});
        current = addOrder();
    }

    // "id" in the arguments is the menu position, and it ends up as menu_id of the stored item.
    // Without "receipt_item_uuid" the flow picks the uuid itself, and the test has to find the new
    // row another way.
    QStringList create(QJsonObject args)
    {
        return run(QStringLiteral("create_receipt_item"), args);
    }
    ReceiptItem created(const QString& itemUuid) { return item(itemUuid); }

    // Stores a keg with quantity - used left to pour. The mark code and rr_* values are ones a
    // poured item is expected to take over.
    void addKeg(const QString& kegUuid, double quantity, double used, const QVariantMap& fields = {})
    {
        QVariantMap row{{"uuid", kegUuid},       {"quantity", quantity},         {"used_quantity", used},
                        {"markcode", "KEG-MARK"}, {"rr_status", "success"},       {"rr_description", "ok"},
                        {"created_at", 1},        {"updated_at", 1}};
        // insert() replaces the value of a key already there, so a caller's field wins over the
        // default above, even when it is a null QVariant.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(QStringLiteral("keg"), row);
    }

    // The order the flow is expected to write into. A test that makes another order current
    // assigns it here too when it reads the items back through current.uuid.
    Order current;
};

// Follows one item with a modifier through everything the flow writes: the item, its modifier row,
// the receipt made for it, the outbox and the signals.
TEST_F(CreateReceiptItemTest, PriceOfAnItemWithAModifier)
{
    // 150 × 2 with one kept modifier of 30 × 1 (not of a "change" group):
    // the modifiers' sum 30 is spread over the unit price and added to the total.
    insertRow(QStringLiteral("recipe_change"), {{"id", 4}, {"type", "add"}});
    insertRow(QStringLiteral("recipe_change_to"), {{"id", 5}, {"recipe_change_id", 4}, {"is_sub_free", 0}});
    const QJsonObject modifier{{"qty", 1}, {"price", 30}, {"recipeChangeToId", 5}, {"stepQuantity", 1}};
    ASSERT_EQ(create({{"id", 1},
                      {"qty", 2},
                      {"is_mod", true},
                      {"receipt_item_uuid", "item-1"},
                      {"mod_items", QJsonObject{{"modItems", QJsonArray{modifier}}}}}),
              QStringList({QStringLiteral("false")}));

    const ReceiptItem item = created(QStringLiteral("item-1"));
    EXPECT_EQ(item.menu_price, 150);
    // The modifier is not multiplied by the item quantity: 150 + 30 / 2 = 165 per unit, and 165 ×
    // 2 = 330, which equals 150 × 2 + 30.
    EXPECT_EQ(item.price, 165);
    EXPECT_EQ(item.total, 330);
    EXPECT_EQ(item.status, QStringLiteral("pending"));
    EXPECT_EQ(item.created_by, UserId);
    EXPECT_TRUE(item.is_recipe_change);
    EXPECT_TRUE(item.markcode.isEmpty());
    EXPECT_TRUE(item.lmchz_status.isEmpty()); // no marking code: no check statuses

    // Read back through the item's relation, which also proves that the modifier row points to
    // this item.
    const QList<ReceiptItemRecipeChange> modifiers = logic->receiptItem(item.uuid).receiptItemRecipeChanges().result();
    ASSERT_EQ(modifiers.size(), 1);
    EXPECT_EQ(modifiers.first().price, 30);
    EXPECT_EQ(modifiers.first().total, 30);

    // The order had no receipt, so the flow made this one and tied it to the order and to the
    // general shift.
    const Receipt receipt = this->receipt(item.receipt_uuid);
    EXPECT_EQ(receipt.order_uuid, current.uuid);
    EXPECT_EQ(receipt.type, QStringLiteral("full"));
    EXPECT_EQ(receipt.shift_uuid, env->generalShift.value().uuid);

    // One outbox row per written record, each with the fields the flow set.
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), item.uuid),
              QStringList({keys({"receipt_uuid", "quantity", "menu_id", "nomenclature_uuid", "markcode", "rr_status",
                                 "rr_description", "lmchz_status", "oism_status", "tspiot_status", "created_by",
                                 "menu_price", "is_recipe_change", "price", "status", "total"})}));
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item_recipe_change"), modifiers.first().uuid),
              QStringList({keys({"price", "base_price", "discount_amount", "discount_receipt_amount", "quantity",
                                 "total", "receipt_item_uuid", "step_quantity", "is_removed",
                                 "recipe_change_to_id"})}));
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt"), receipt.uuid).size(), 1);
    const QJsonObject receiptBody = outboxBody(QStringLiteral("receipt"), receipt.uuid);
    // Walking the meta-object instead of a written list means that a property added to Receipt
    // later is checked here without touching the test.
    for (int i = 0; i < Receipt::staticMetaObject.propertyCount(); ++i) // a new receipt travels whole
        EXPECT_TRUE(receiptBody.contains(QString::fromLatin1(Receipt::staticMetaObject.property(i).name())))
            << Receipt::staticMetaObject.property(i).name();
    // One row each for the item, its modifier and the receipt.
    EXPECT_EQ(count(QStringLiteral("sync")), 3); // the order did not change
    EXPECT_EQ(env->currentOrder.value().uuid, current.uuid);
    // The signalled set is wider than the written one: order, keg and keg_action are announced
    // although this call queued no outbox row for them.
    EXPECT_EQ(signalledTables(), QSet<QString>({"order", "receipt", "receipt_item", "receipt_item_recipe_change",
                                                "keg", "keg_action"}));
}

// Each case sells one item and checks how its unit price is put together from the menu price, the
// recipe price, the free price and modifiers.
TEST_F(CreateReceiptItemTest, PricesByRecipeFreePriceAndPerUnitModifier)
{
    // The recipe adds its price divided by its yield: 1000 / 4 = 250, which on top of menu
    // position 2 at 100 gives 350.
    insertRow(QStringLiteral("recipe"), {{"id", 3}, {"uuid", "recipe-3"}, {"price", 1000}, {"quantity_in", 4},
                                          {"created_at", 1}, {"updated_at", 1}});
    insertRow(QStringLiteral("recipe_change"), {{"id", 6}, {"type", "change"}});
    insertRow(QStringLiteral("recipe_change_to"), {{"id", 7}, {"recipe_change_id", 6}});
    // Position 2 points to the nomenclature of type "recipe". Position 1 points to a "product", so
    // the same recipe_id adds nothing there.
    addMenu(2, 100, {{"nomenclature_id", 20}});
    addMenu(3, 400, {{"nomenclature_id", 10}, {"is_free_price", 1}});
    struct Case {
        const char* name;
        QJsonObject args;
        int menuPrice;
        int recipePrice;
        int price;
        int total;
    };
    // Type "change" makes this modifier follow the item quantity, so the unit price grows by the
    // full 20: 170, and 170 × 0.5 = 85. Spread as a fixed sum, as in the test above, it would give
    // 150 + 20 / 0.5 = 190 and a total of 95.
    const QJsonObject perUnit{{"qty", 1}, {"price", 20}, {"recipeChangeToId", 7}};
    // A free price replaces menu_price itself, but only when the position allows it and the value
    // is above zero. In the weight case 150 × 0.333 = 49.95 is stored as 50, while the unit price
    // stays 150.
    const Case cases[] = {
        {"recipe price per unit of yield", {{"id", 2}, {"qty", 1}, {"recipe_id", 3}}, 100, 250, 350, 350},
        {"recipe id without a recipe nomenclature", {{"id", 1}, {"qty", 1}, {"recipe_id", 3}}, 150, 0, 150, 150},
        {"free price asked", {{"id", 3}, {"qty", 1}, {"free_price", 555}}, 555, 0, 555, 555},
        {"free price 0 sells at the menu price", {{"id", 3}, {"qty", 1}, {"free_price", 0}}, 400, 0, 400, 400},
        {"free price ignored without a free price", {{"id", 1}, {"qty", 1}, {"free_price", 555}}, 150, 0, 150, 150},
        {"weight with rounding half up", {{"id", 1}, {"qty", 0.333}}, 150, 0, 150, 50},
        {"per unit modifier of a change group",
         {{"id", 1}, {"qty", 0.5}, {"mod_items", QJsonObject{{"modItems", QJsonArray{perUnit}}}}},
         150,
         0,
         170, // 150 + (20 × 0.5 × 1) / 0.5
         85},
    };
    // All cases add to the same order, so each needs an item uuid of its own; a repeated one would
    // name the item of an earlier case.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject args = c.args;
        const QString uuid = QStringLiteral("case-%1").arg(++n);
        args.insert(QStringLiteral("receipt_item_uuid"), uuid);
        ASSERT_EQ(create(args), QStringList({QStringLiteral("false")}));
        const ReceiptItem item = created(uuid);
        EXPECT_EQ(item.menu_price, c.menuPrice);
        EXPECT_EQ(item.recipe_price, c.recipePrice);
        EXPECT_EQ(item.price, c.price);
        EXPECT_EQ(item.total, c.total);
    }
}

// Three calls with different taxations show the three outcomes in turn: join a live receipt, make
// a new one, restore a deleted one.
TEST_F(CreateReceiptItemTest, ReceiptOfTheItem)
{
    const Receipt live = addReceipt(current);
    // The only "usn" receipt of the order is a return, so an item of menu position 4 finds a match
    // by taxation but not by type.
    const Receipt returned = addReceipt(current, {{"type", "return"}, {"taxation", "usn"}});
    const Receipt deleted = addReceipt(current, {{"taxation", "patent"}, {"deleted_at", nowSecs() - 5}});
    addMenu(4, 100, {{"nomenclature_id", 10}, {"taxation", "usn"}});
    addMenu(5, 100, {{"nomenclature_id", 10}, {"taxation", "patent"}});

    ASSERT_EQ(create({{"id", 1}, {"qty", 1}, {"receipt_item_uuid", "a"}}), QStringList({"false"}));
    EXPECT_EQ(created("a").receipt_uuid, live.uuid);

    // A return receipt never takes a sale item: a new sale receipt is made.
    ASSERT_EQ(create({{"id", 4}, {"qty", 1}, {"receipt_item_uuid", "b"}}), QStringList({"false"}));
    const Receipt made = receipt(created("b").receipt_uuid);
    EXPECT_NE(made.uuid, returned.uuid);
    EXPECT_EQ(made.type, QStringLiteral("full"));
    EXPECT_EQ(made.taxation, QStringLiteral("usn"));

    // A deleted sale receipt of the same legal entity and taxation comes back.
    ASSERT_EQ(create({{"id", 5}, {"qty", 1}, {"receipt_item_uuid", "c"}}), QStringList({"false"}));
    EXPECT_EQ(created("c").receipt_uuid, deleted.uuid);
    EXPECT_EQ(receipt(deleted.uuid).deleted_at, 0);
    // A restored receipt sends just the changed field, unlike a new one, which sends all its
    // properties.
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt"), deleted.uuid), QStringList({keys({"deleted_at"})}));
    // Three were stored at the start and only item "b" added one.
    EXPECT_EQ(count(QStringLiteral("receipt")), 4);
}

// Among several sale receipts of the order the item joins the live one of
// its legal entity and taxation that was made first; two made at the same
// second go by the order they were stored in; a receipt of another taxation
// or a deleted one is passed over while a live one fits.
TEST_F(CreateReceiptItemTest, ReceiptAmongSeveralOfTheOrder)
{
    struct Stored
    {
        qint64 age; // seconds before now it was made
        const char* taxation;
        bool deleted;
    };
    struct Case
    {
        const char* name;
        QList<Stored> receipts; // stored in this order
        int expected; // index of the receipt the item joins
    };
    // Age counts backwards, so the larger number is the earlier receipt. In the last case 25 beats
    // both 20s although it was stored last, so storage order matters only between equal times.
    const QList<Case> cases{
        {"the earliest, stored last", {{10, "osn", false}, {30, "osn", false}}, 1},
        {"another taxation is passed over", {{30, "usn", false}, {10, "osn", false}}, 1},
        {"a deleted earlier one waits behind a live one", {{30, "osn", true}, {10, "osn", false}}, 1},
        {"the same second: the one stored first", {{20, "osn", false}, {20, "osn", false}}, 0},
        {"the same second, a later one made first",
         {{20, "osn", false}, {20, "osn", false}, {25, "osn", false}}, 2},
    };
    int next = 0;
    // Receipts of earlier cases stay in the table, so the expected count is a running sum: 2, 4,
    // 6, 8, 11. The loop variable of the same name hides this one inside the inner loop only.
    qint64 stored = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new current order for each case keeps the receipts of earlier cases from competing for
        // the item.
        const Order order = addOrder(QString::number(++next));
        QStringList uuids;
        for (const Stored& stored : test.receipts) {
            // The clock is read again for each receipt. If a second passes in between, the one
            // stored later only becomes younger, and the expected index still holds.
            QVariantMap fields{{"taxation", QString::fromLatin1(stored.taxation)},
                               {"created_at", nowSecs() - stored.age}};
            if (stored.deleted)
                fields.insert(QStringLiteral("deleted_at"), nowSecs() - 5);
            uuids << addReceipt(order, fields).uuid;
        }
        const QString itemUuid = QStringLiteral("item-%1").arg(next);
        ASSERT_EQ(create({{"id", 1}, {"qty", 1}, {"receipt_item_uuid", itemUuid}}), QStringList({"false"}));
        EXPECT_EQ(created(itemUuid).receipt_uuid, uuids.at(test.expected));
        // None is made: a fitting one was there.
        stored += test.receipts.size();
        EXPECT_EQ(count(QStringLiteral("receipt")), stored);
    }
}

// Only the new item is written: the order's stored items, its receipt and
// the order itself keep their rows and get no outbox row. An item uuid given
// by the caller that names a deleted row of another order is written over it.
TEST_F(CreateReceiptItemTest, WritesTheNewItemOnly)
{
    // The fixture's add helpers leave no outbox rows, so the counts of "sync" below come from
    // create() alone.
    const Receipt live = addReceipt(current);
    addItem(live, 1);
    addItem(live, 1, {{"comment", "no onions"}});
    // No item uuid is given: the flow must add a third row, not raise the quantity of the stored
    // item of the same dish.
    ASSERT_EQ(create({{"id", 1}, {"qty", 1}}), QStringList({"false"}));
    EXPECT_EQ(count(QStringLiteral("receipt_item"), QStringLiteral("receipt_uuid = ?"), {live.uuid}), 3);
    EXPECT_EQ(count(QStringLiteral("sync")), 1);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = ?"), {QStringLiteral("receipt_item")}), 1);

    // The uuid of an item of the order outside the rows the flow reads (of
    // another dish): the item is written again as the new one.
    addMenu(2, 90, {{"nomenclature_id", 10}});
    // Stored for menu position 2, then named in a call for position 1. The row keeps its uuid and
    // receipt but takes the new dish and quantity: 150 × 2 = 300.
    const ReceiptItem other = addItem(live, 2);
    ASSERT_EQ(create({{"id", 1}, {"qty", 2}, {"receipt_item_uuid", other.uuid}}), QStringList({"false"}));
    const ReceiptItem reused = created(other.uuid);
    EXPECT_EQ(reused.receipt_uuid, live.uuid);
    EXPECT_EQ(reused.menu_id, 1);
    EXPECT_EQ(reused.quantity, 2.0);
    EXPECT_EQ(reused.total, 300);
    // One more than before: the rewritten item is queued, and the receipt again is not.
    EXPECT_EQ(count(QStringLiteral("sync")), 2);
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), other.uuid).size(), 1);
}

// A given item uuid names the caller's new item or a live item of the current
// order; an item of another order (paid or not) and a removed item are
// refused and stay as they are.
TEST_F(CreateReceiptItemTest, AnItemUuidOutsideTheOrderIsRefused)
{
    const Receipt live = addReceipt(current);
    const ReceiptItem own = addItem(live, 1);
    const ReceiptItem removed = addItem(live, 1, {{"deleted_at", nowSecs() - 5}});
    // With false the new order does not become the current one, so the calls below still go to the
    // order from SetUp().
    const Order other = addOrder(QStringLiteral("2"), false);
    const Receipt otherSale = addReceipt(other);
    const ReceiptItem othersLive = addItem(otherSale, 1);
    const ReceiptItem othersRemoved = addItem(otherSale, 1, {{"deleted_at", nowSecs() - 5}});
    Order paid = addOrder(QStringLiteral("3"), false);
    paid.is_paid = true;
    paid.status = QStringLiteral("closed");
    insert(paid);
    const ReceiptItem paidItem = addItem(addReceipt(paid, {{"is_paid", 1}}), 1, {{"status", "ready"}});
    ReceiptItem orphan = addItem(live, 1);
    // Moved by plain SQL to a receipt that does not exist, so nothing leads from this item to an
    // order.
    exec(QStringLiteral("UPDATE receipt_item SET receipt_uuid = 'no-receipt' WHERE uuid = ?"), {orphan.uuid});
    // Read again so that the comparison below starts from the moved row, not from the copy made
    // before the update.
    orphan = item(orphan.uuid);

    // Holds own as well, which the refused calls never name: the item of the current order must
    // also come through them unchanged.
    const QList<ReceiptItem> stored{own, removed, othersLive, othersRemoved, paidItem, orphan};
    for (const ReceiptItem& row : {removed, othersLive, othersRemoved, paidItem, orphan}) {
        SCOPED_TRACE(row.uuid.toStdString());
        EXPECT_EQ(create({{"id", 1}, {"qty", 1}, {"receipt_item_uuid", row.uuid}}),
                  QStringList({"Невозможно изменить заказ!", "Позиция не найдена"}));
    }
    for (const ReceiptItem& row : stored) {
        const ReceiptItem after = item(row.uuid);
        // updated_at is compared separately, so the timestamp is covered whatever deepEqual()
        // takes into account.
        EXPECT_TRUE(after.deepEqual(row)) << row.uuid.toStdString();
        EXPECT_EQ(after.updated_at, row.updated_at);
    }
    EXPECT_EQ(count(QStringLiteral("receipt_item")), stored.size());
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());

    // The caller's own new uuid, and an item of the order, as ever.
    ASSERT_EQ(create({{"id", 1}, {"qty", 1}, {"receipt_item_uuid", "device-item-1"}}), QStringList({"false"}));
    EXPECT_EQ(created(QStringLiteral("device-item-1")).receipt_uuid, live.uuid);
    // Naming a live item of the order rewrites it in place, with the new quantity and the same
    // receipt.
    ASSERT_EQ(create({{"id", 1}, {"qty", 3}, {"receipt_item_uuid", own.uuid}}), QStringList({"false"}));
    EXPECT_EQ(created(own.uuid).quantity, 3.0);
    EXPECT_EQ(created(own.uuid).receipt_uuid, live.uuid);
}

// A new item of an order whose receipt or whose dish carries a discount
// takes its share, and the discount is spread again over the items it covers.
TEST_F(CreateReceiptItemTest, DiscountsOfTheOrderCoverTheNewItem)
{
    // A second dish, so that in the receipt discount case the existing item and the new one have
    // only the receipt in common.
    addMenu(2, 100, {{"nomenclature_id", 10}});
    struct Case
    {
        const char* name;
        QVariantMap receipt;
        int existingMenu;
        QVariantMap existing;
        bool existingRespread; // the existing item's discount changes too
    };
    // The discount sits on the receipt in the first case and on an existing item of the same dish,
    // position 1, in the second. The third has none and guards against items being rewritten
    // without need.
    const QList<Case> cases = {
        {"receipt discount", {{"discount_base_percent", 1000}}, 2, {}, true},
        {"item discount of the dish", {}, 1, {{"discount_base_percent", 1000.0}}, true},
        {"no discount", {}, 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = addOrder(QStringLiteral("9"));
        const Receipt receipt = addReceipt(current, c.receipt);
        const ReceiptItem existing = addItem(receipt, c.existingMenu, c.existing);
        ASSERT_EQ(create({{"id", 1}, {"qty", 1}}), QStringList({"false"}));
        QList<ReceiptItem> added;
        // The call gave no uuid, so the new item is found as the one that is not the existing one.
        for (const ReceiptItem& row : logic->order(current.uuid).items(Receipt::TYPE_FULL).result()) {
            if (row.uuid != existing.uuid)
                added << row;
        }
        ASSERT_EQ(added.size(), 1);
        const ReceiptItem after = item(existing.uuid);
        if (c.existingRespread) {
            // Only the direction is checked, not the exact split: the new item costs less than its
            // full 150 and carries some discount of either kind.
            EXPECT_LT(added.first().total, 150);
            EXPECT_GT(added.first().discount_amount + added.first().discount_receipt, 0);
            // existing is the copy taken before the call, so a different sum means that the stored
            // item's share was worked out again.
            EXPECT_NE(after.discount_amount + after.discount_receipt, existing.discount_amount + existing.discount_receipt);
        } else {
            EXPECT_EQ(added.first().total, 150);
            EXPECT_EQ(after.total, existing.total);
            EXPECT_TRUE(outboxKeys(QStringLiteral("receipt_item"), existing.uuid).isEmpty());
        }
    }
}

// Selling a position of type "keg_alcohol" must draw from a keg: the pour raises used_quantity,
// writes a keg action and copies the keg's code to the item. A refused pour must leave all of this
// alone.
TEST_F(CreateReceiptItemTest, KegPours)
{
    addMenu(6, 300, {{"nomenclature_id", 30}});
    const qint64 past = nowSecs() - 3600;
    const qint64 future = nowSecs() + 3600;
    struct Case {
        const char* name;
        QVariantMap keg;
        double qty;
        bool withKeg;
        QStringList result;
    };
    // Each keg starts with 50 - 40 = 10 left, so 10 is accepted and 10.5 is not. Either date in
    // the past is enough to refuse: the spoiled keg has a future expired_at but a past rotted_at.
    // Null dates count as no limit.
    const Case cases[] = {
        {"pour exactly what is left", {}, 10, true, {"false"}},
        {"more than is left", {}, 10.5, true, {"Объем больше, чем осталось в кеге", ""}},
        {"no expiry dates is not expired", {{"expired_at", QVariant()}, {"rotted_at", QVariant()}}, 1, true, {"false"}},
        {"expiry in the future", {{"expired_at", future}}, 1, true, {"false"}},
        {"expired", {{"expired_at", past}}, 1, true, {"Истек срок годности", ""}},
        {"spoiled", {{"expired_at", future}, {"rotted_at", past}}, 1, true, {"Истек срок годности", ""}},
        {"keg not given", {}, 1, false, {"Не указана кега", ""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kegUuid = QStringLiteral("keg-%1").arg(++n);
        // A keg per case, because an accepted pour uses it up for the next one. It is stored even
        // when the call leaves keg_uuid out, so that refusal comes from the missing argument.
        addKeg(kegUuid, 50, 40, c.keg);
        const QString itemUuid = QStringLiteral("pour-%1").arg(n);
        QJsonObject args{{"id", 6}, {"qty", c.qty}, {"markcode", "ITEM-MARK"}, {"receipt_item_uuid", itemUuid}};
        if (c.withKeg)
            args.insert(QStringLiteral("keg_uuid"), kegUuid);
        // Accepted pours of earlier cases have already queued rows, so a refusal is checked
        // against this count and not against zero.
        const qint64 outboxBefore = count(QStringLiteral("sync"));
        ASSERT_EQ(create(args), c.result);
        const Keg keg = logic->keg(kegUuid).keg().result();
        if (c.result == QStringList({"false"})) {
            EXPECT_DOUBLE_EQ(keg.used_quantity, 40 + c.qty);
            const ReceiptItem item = created(itemUuid);
            EXPECT_EQ(item.markcode, QStringLiteral("KEG-MARK")); // the keg's code, not the given one
            EXPECT_EQ(item.rr_status, QStringLiteral("success"));
            EXPECT_EQ(item.lmchz_status, QStringLiteral("pending"));
            // Reached through the item, which proves that the action is linked to the sale and not
            // only to the keg.
            const KegAction action = logic->receiptItem(itemUuid).kegAction().result();
            EXPECT_EQ(action.type, QStringLiteral("sale"));
            EXPECT_DOUBLE_EQ(action.quantity, c.qty);
            EXPECT_EQ(action.created_by, UserId);
            // The keg already existed, so only its changed field is queued, while the new keg
            // action below goes out with all the fields the flow set.
            EXPECT_EQ(outboxKeys(QStringLiteral("keg"), kegUuid), QStringList({keys({"used_quantity"})}));
            EXPECT_EQ(outboxKeys(QStringLiteral("keg_action"), action.uuid),
                      QStringList({keys({"keg_uuid", "type", "quantity", "receipt_item_uuid", "created_by"})}));
        } else {
            EXPECT_DOUBLE_EQ(keg.used_quantity, 40);
            // item() gives an object with an empty uuid when there is no such row.
            EXPECT_TRUE(created(itemUuid).uuid.isEmpty());
            EXPECT_EQ(count(QStringLiteral("sync")), outboxBefore);
        }
    }
}

// First come bad arguments on a valid order, then states of the order and shift that forbid any
// change. The two groups answer differently: the first puts the reason in the first string, the
// second puts it after a common heading.
TEST_F(CreateReceiptItemTest, Refusals)
{
    addMenu(7, 100, {{"nomenclature_id", 10}, {"is_stopped", 1}});
    const QJsonObject negativeModifier{{"qty", -1}, {"price", 10}, {"recipeChangeToId", 0}};
    struct Case {
        const char* name;
        QJsonObject args;
        QStringList result;
    };
    // The first case leaves "qty" out, which is treated as zero. Infinity and NaN can be held by a
    // QJsonValue though JSON text has no form for them; NaN fails every comparison, so a check for
    // negative or zero would not catch it.
    const Case cases[] = {
        {"zero quantity", {{"id", 1}}, {"Количество должно быть больше нуля", ""}},
        {"negative quantity", {{"id", 1}, {"qty", -2}}, {"Количество не может быть отрицательным", ""}},
        {"infinite quantity", {{"id", 1}, {"qty", std::numeric_limits<double>::infinity()}},
         {"Неверное количество", ""}},
        {"quantity that is no number", {{"id", 1}, {"qty", std::numeric_limits<double>::quiet_NaN()}},
         {"Неверное количество", ""}},
        {"negative free price", {{"id", 1}, {"qty", 1}, {"free_price", -5}}, {"Цена не может быть отрицательной", ""}},
        {"menu position missing", {{"id", 99}, {"qty", 1}}, {"Позиция меню не найдена", ""}},
        {"menu position stopped", {{"id", 7}, {"qty", 1}}, {"Позиция меню в стоп-листе", ""}},
        {"negative modifier quantity",
         {{"id", 1}, {"qty", 1}, {"mod_items", QJsonObject{{"modItems", QJsonArray{negativeModifier}}}}},
         {"Количество не может быть отрицательным", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create(c.args), c.result);
    }
    // The order has no receipt yet, so an accepted item would have made one. A refusal must not
    // leave an empty receipt behind either.
    EXPECT_EQ(count(QStringLiteral("receipt_item")), 0);
    EXPECT_EQ(count(QStringLiteral("receipt")), 0);
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());

    // A default-constructed order stands for no order being chosen.
    env->currentOrder.setValue(Order());
    EXPECT_EQ(create({{"id", 1}, {"qty", 1}}), QStringList({"Невозможно изменить заказ!", "Заказ не выбран"}));

    // The paid state goes both into the database and into the environment, so the two copies of
    // the order agree.
    Order paid = current;
    paid.is_paid = true;
    insert(paid);
    env->currentOrder.setValue(paid);
    EXPECT_EQ(create({{"id", 1}, {"qty", 1}}), QStringList({"Невозможно изменить заказ!", "Заказ оплачен"}));

    // The current order is still the paid one here, yet the answer names the shift: a closed shift
    // is reported ahead of a paid order.
    Shift closed = env->generalShift.value();
    closed.closed_at = nowSecs();
    closed.updated_at = closed.closed_at;
    env->generalShift.setValue(closed);
    EXPECT_EQ(create({{"id", 1}, {"qty", 1}}), QStringList({"Невозможно изменить заказ!", "Смена закрыта"}));
    EXPECT_EQ(count(QStringLiteral("receipt_item")), 0);
}

} // namespace
