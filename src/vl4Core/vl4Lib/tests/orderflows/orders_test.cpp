/*
 * Runs the flows that create, select, change, clear and remove orders, and checks what each leaves
 * behind. A typical test seeds an order with receipts and items, runs a flow by key, and compares
 * the result texts, stored records, `sync` rows, signalled tables and the environment's current
 * order. Refused calls are checked as closely as successful ones, since they must leave the data
 * and the selection alone. An empty result list stands for success in most flows, and a refusal
 * returns the message texts shown to the user.
 */
#include "orderflowsfixture.h"

#include "appcore/privateenvvariable.h"
#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/receiptitemrecipechange.h"
#include "entities/receiptitemstatusat.h"
#include "entities/tablebooking.h"
#include "entities/tablebookingtotable.h"

#include <atomic>


namespace {

// Counts the emissions of one environment variable's change signal.
class ChangeCounter
{
public:
    // The direct connection counts on the emitting thread before the emission returns, so a count
    // is up to date without handling events. The emission may come from a worker thread, hence the
    // atomic counter.
    explicit ChangeCounter(PrivateEnvVariable* variable)
    {
        QObject::connect(variable, &PrivateEnvVariable::changed, &m_context, [this] { ++m_count; },
                         Qt::DirectConnection);
    }
    int count() const { return m_count; }

private:
    // Receiver of the connection: when the counter is destroyed Qt disconnects it, so the variable
    // can outlive it.
    QObject m_context;
    std::atomic<int> m_count{0};
};

class OrdersTest : public OrderFlowsTest
{
protected:
    void addStatus(int id, const QString& name, bool active)
    {
        insertRow(QStringLiteral("order_status"), {{"id", id}, {"name", name}, {"is_active", active ? 1 : 0}});
    }
    // Seeds a queued change with an empty body; sent decides is_sync, which separates rows already
    // delivered from rows still waiting.
    void addSync(const QString& name, const QString& entityUuid, bool sent)
    {
        insertRow(QStringLiteral("sync"), {{"uuid", uuid()}, {"entity_uuid", entityUuid}, {"name", name},
                                           {"body", "{}"}, {"is_sync", sent ? 1 : 0}});
    }
};

TEST_F(OrdersTest, CreateOrder)
{
    // The first status is inactive and two are active, so the expected "cooking" shows that
    // inactive ones are passed over and the first active one is taken.
    addStatus(1, QStringLiteral("archived"), false);
    addStatus(2, QStringLiteral("cooking"), true);
    addStatus(3, QStringLiteral("later"), true);
    ChangeCounter changed(&env->currentOrder);

    ASSERT_EQ(run(QStringLiteral("create_order")), QStringList());
    // Read back through the logic service, so the checks cover what was saved and not just the
    // copy in the environment.
    const Order created = order(env->currentOrder.value().uuid);
    ASSERT_FALSE(created.uuid.isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(created.number, QStringLiteral("1"));
    EXPECT_EQ(created.status, QStringLiteral("cooking"));
    EXPECT_EQ(created.source, QStringLiteral("local"));
    EXPECT_EQ(created.source_type, QStringLiteral("self"));
    EXPECT_EQ(created.number_guests, 1);
    EXPECT_EQ(created.created_by, UserId);
    EXPECT_EQ(created.shift_uuid, env->generalShift.value().uuid);
    // Asked of the database directly, because an entity's empty string would not tell NULL from
    // empty text.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT table_uuid FROM `order` WHERE uuid = ?"), {created.uuid}).isNull());
    // A new order queues its full set of fields, including table_uuid although it is NULL here.
    EXPECT_EQ(outboxKeys(QStringLiteral("order"), created.uuid),
              QStringList({keys({"number", "shift_uuid", "status", "table_uuid", "number_guests", "source",
                                 "source_type", "created_by"})}));
    EXPECT_EQ(signalledTables(), QSet<QString>({"order"}));

    // Without an active status the status is stored as NULL; the next order
    // still counts the first one whatever its status.
    exec(QStringLiteral("UPDATE order_status SET is_active = 0"));
    exec(QStringLiteral("UPDATE `order` SET status = NULL"));
    // The table and source are taken from the arguments. The source_type is given as a number
    // rather than text, and the default "self" is stored.
    ASSERT_EQ(run(QStringLiteral("create_order"), {{"tableUuid", "t-1"}, {"source", "site"}, {"source_type", 3}}),
              QStringList());
    const Order second = env->currentOrder.value();
    EXPECT_EQ(second.number, QStringLiteral("2"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT status FROM `order` WHERE uuid = ?"), {second.uuid}).isNull());
    EXPECT_EQ(second.table_uuid, QStringLiteral("t-1"));
    EXPECT_EQ(second.source, QStringLiteral("site"));
    EXPECT_EQ(second.source_type, QStringLiteral("self"));
}

TEST_F(OrdersTest, CreateOrderRefusals)
{
    // Only the environment's copy of the shift is closed while the stored row stays open, so the
    // refusal shows that the flow goes by the environment.
    Shift closed = env->generalShift.value();
    closed.closed_at = nowSecs();
    closed.updated_at = closed.closed_at;
    env->generalShift.setValue(closed);
    signalled.clear(); // the environment announces a new shift itself
    EXPECT_EQ(run(QStringLiteral("create_order")), QStringList({"Невозможно создать!", "Смена закрыта"}));
    // A default Shift has no uuid and stands for no shift at all, which has a message of its own.
    env->generalShift.setValue(Shift());
    EXPECT_EQ(run(QStringLiteral("create_order")), QStringList({"Невозможно создать!", "Общая смена еще не открыта"}));
    // Both refusals come before any write: no order, no outbox row and no table signal.
    EXPECT_EQ(count(QStringLiteral("order")), 0);
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());
}

TEST_F(OrdersTest, SelectAndReset)
{
    const Order first = addOrder(QStringLiteral("1"), false);
    // An order that is deleted and has no status can still be selected.
    exec(QStringLiteral("UPDATE `order` SET status = NULL, deleted_at = 5 WHERE uuid = ?"), {first.uuid});
    ChangeCounter changed(&env->currentOrder);

    EXPECT_EQ(run(QStringLiteral("select_order"), {{"uuid", first.uuid}}), QStringList());
    EXPECT_EQ(env->currentOrder.value().uuid, first.uuid);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(run(QStringLiteral("select_order"), {{"uuid", first.uuid}}), QStringList());
    EXPECT_EQ(changed.count(), 1); // same order, same updated_at

    // An unknown uuid and a missing argument give the same refusal, and the earlier selection
    // stays.
    EXPECT_EQ(run(QStringLiteral("select_order"), {{"uuid", "missing"}}), QStringList({"Заказ не найден"}));
    EXPECT_EQ(run(QStringLiteral("select_order")), QStringList({"Заказ не найден"}));
    EXPECT_EQ(env->currentOrder.value().uuid, first.uuid);

    // This flow returns the boolean false on success, which resultTexts() turns into "false", so
    // the list is not empty here. The second reset gives the same answer but emits no change,
    // since nothing is selected any more.
    EXPECT_EQ(run(QStringLiteral("reset_selected_order")), QStringList({"false"}));
    EXPECT_TRUE(env->currentOrder.value().uuid.isEmpty());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(run(QStringLiteral("reset_selected_order")), QStringList({"false"}));
    EXPECT_EQ(changed.count(), 2);
    // Selection lives in the environment only, so it queues nothing and signals no table.
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());
}

TEST_F(OrdersTest, OrderStatus)
{
    const Order current = addOrder();
    exec(QStringLiteral("UPDATE `order` SET status = NULL WHERE uuid = ?"), {current.uuid});
    const Receipt receipt = addReceipt(current);
    const ReceiptItem dish = addItem(receipt, 1);
    struct Case {
        QJsonObject args;
        QStringList result;
        const char* stored; // null: NULL
    };
    // Setting "packaged" twice succeeds both times, and the repeat is queued as well. Leaving out
    // statusName stores NULL. Without a uuid the call is refused, even though a current order
    // exists, and the stored NULL stays.
    const Case cases[] = {
        {{{"uuid", current.uuid}, {"statusName", "packaged"}}, {}, "packaged"},
        {{{"uuid", current.uuid}, {"statusName", "packaged"}}, {}, "packaged"},
        {{{"uuid", current.uuid}, {"statusName", "given"}}, {}, "given"},
        {{{"uuid", current.uuid}}, {}, nullptr},
        {{{"statusName", "given"}}, {"Неудалось найти заказ", ""}, nullptr},
    };
    int rows = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(run(QStringLiteral("order_status"), c.args), c.result);
        const QVariant stored = scalar(QStringLiteral("SELECT status FROM `order` WHERE uuid = ?"), {current.uuid});
        if (c.stored)
            EXPECT_EQ(stored.toString(), QString::fromLatin1(c.stored));
        else
            EXPECT_TRUE(stored.isNull());
        // An empty result means the change was made and should have queued one row. Four of the
        // five cases succeed, so four identical key lists are expected below.
        if (c.result.isEmpty())
            ++rows;
    }
    EXPECT_EQ(outboxKeys(QStringLiteral("order"), current.uuid), QStringList(rows, keys({"status"})));
    // The order's status does not spread to its items.
    EXPECT_EQ(item(dish.uuid).status, QStringLiteral("pending"));
    EXPECT_EQ(signalledTables(), QSet<QString>({"order"}));
}

TEST_F(OrdersTest, ChangeParameters)
{
    const Order current = addOrder();
    const Receipt receipt = addReceipt(current);
    const ReceiptItem a = addItem(receipt, 1);
    const ReceiptItem b = addItem(receipt, 1);

    // Without order_uuid the flow works on the current order.
    ASSERT_EQ(run(QStringLiteral("change_parameters_order_flow"), {{"order_status", "cooking"}}), QStringList());
    EXPECT_EQ(order(current.uuid).status, QStringLiteral("cooking"));
    // Just the changed field is queued, besides the common keys.
    EXPECT_EQ(outboxKeys(QStringLiteral("order"), current.uuid), QStringList({keys({"status"})}));
    EXPECT_EQ(count(QStringLiteral("sync")), 1);

    // A stepped client discount: the step below the client's total spent.
    insertRow(QStringLiteral("discount"), {{"id", 4}, {"type", "client_simple"}, {"name", "d"}, {"percent", 500},
                                           {"sum", 0}, {"entity", "e"}, {"entity_io_type", "t"}, {"calc_type", "percent"},
                                           {"is_active", 1}, {"is_steps", 1}});
    // The client has spent exactly 5000. The step at 5000 is not below that, so the step at 1000
    // applies with its percent of 1000, which means 10 %, and not the 500 of the discount itself.
    insertRow(QStringLiteral("discount_step"), {{"id", 1}, {"discount_id", 4}, {"percent", 1000}, {"up_amount", 1000}});
    insertRow(QStringLiteral("discount_step"), {{"id", 2}, {"discount_id", 4}, {"percent", 2000}, {"up_amount", 5000}});
    insertRow(QStringLiteral("client"), {{"uuid", "client-1"}, {"is_active", 1}, {"is_male", 1}, {"discount_id", 4},
                                         {"total_spent", 5000}});
    // Not made current, so the switch to it further down can be seen.
    const Order other = addOrder(QStringLiteral("2"), false);
    // Drops the signals of the status change, so the set checked below belongs to the client
    // change alone.
    signalled.clear();
    ASSERT_EQ(run(QStringLiteral("change_parameters_order_flow"),
                  {{"order_uuid", current.uuid}, {"client_uuid", "client-1"}, {"comment", "window"}}),
              QStringList());
    EXPECT_EQ(item(a.uuid).discount_receipt, 10); // 10 % of 100
    // Each of the two items costs 100 and loses 10, leaving a total of 90. The receipt's
    // discount_amount is the sum of both, 20.
    EXPECT_EQ(item(b.uuid).total, 90);
    EXPECT_EQ(this->receipt(receipt.uuid).discount_base_percent, 1000);
    EXPECT_EQ(this->receipt(receipt.uuid).discount_amount, 20);
    EXPECT_EQ(order(current.uuid).client_uuid, QStringLiteral("client-1"));
    EXPECT_EQ(order(current.uuid).discount_base_percent, 1000);
    EXPECT_EQ(signalledTables(), QSet<QString>({"order", "receipt", "receipt_item", "receipt_item_recipe_change"}));
    // Price is queued together with the discount and total, as one row for the item.
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), a.uuid),
              QStringList({keys({"discount_receipt", "price", "total"})}));

    // Changing another order makes it the current one; un-pinning clears the client.
    ASSERT_EQ(run(QStringLiteral("change_parameters_order_flow"),
                  {{"order_uuid", other.uuid}, {"un_pin_client", true}, {"clear_comment", true}}),
              QStringList());
    EXPECT_EQ(env->currentOrder.value().uuid, other.uuid);
    // The raw column is checked because un-pinning has to store NULL, not an empty text.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT client_uuid FROM `order` WHERE uuid = ?"), {other.uuid}).isNull());

    // An unknown order is refused outright and does not fall back on the current one.
    EXPECT_EQ(run(QStringLiteral("change_parameters_order_flow"), {{"order_uuid", "missing"}}),
              QStringList({"Невозможно изменить заказ!", "Заказ не найден"}));
}

// The table and waiter an order is given must exist in the store. Anything
// else is refused and the order stays as it is; what exists is set, on a paid
// order too, and so is any status (the flow takes the status it is given).
TEST_F(OrdersTest, ChangeParametersNameWhatExists)
{
    insertRow(QStringLiteral("user_general"), {{"id", 5}, {"firstname", "w"}, {"is_active", 1}});
    insertRow(QStringLiteral("table"), {{"id", 1}, {"uuid", "table-1"}, {"name", "1"}, {"x", 0}, {"y", 0}, {"width", 1},
                                        {"height", 1}, {"shape", "rect"}, {"max_guests", 4}});
    // This first order stays current, so the cases below work on an order other than the selected
    // one.
    addOrder();
    Order paid = addOrder(QStringLiteral("2"), false);
    paid.is_paid = true;
    paid.status = QStringLiteral("closed");
    // Replaces the row that addOrder() just wrote, which makes the stored order paid and closed.
    insert(paid);

    const QString title = QStringLiteral("Невозможно изменить заказ!");
    struct Case {
        const char* name;
        QJsonObject args;
        QString description;
    };
    // The third case pairs a good status with a bad table: the status must not be saved on its
    // own. The last has two unknown values and expects the table's message, so a wrong table is
    // reported ahead of a wrong user.
    const Case cases[] = {
        {"an unknown table", {{"table_uuid", "nowhere"}}, "Стол не найден"},
        {"an unknown user", {{"user_id", 999999}}, "Пользователь не найден"},
        {"a known status with an unknown table", {{"order_status", "cooking"}, {"table_uuid", "nowhere"}},
         "Стол не найден"},
        {"an unknown user and table", {{"user_id", 999999}, {"table_uuid", "nowhere"}}, "Стол не найден"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject args = c.args;
        args.insert(QStringLiteral("order_uuid"), paid.uuid);
        EXPECT_EQ(run(QStringLiteral("change_parameters_order_flow"), args),
                  QStringList({title, c.description}));
    }
    const Order after = order(paid.uuid);
    // After four refusals the stored order equals the seeded one in full, and updated_at has not
    // moved.
    EXPECT_TRUE(after.deepEqual(paid));
    EXPECT_EQ(after.updated_at, paid.updated_at);
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());
    // A refused change must not switch the current order either.
    EXPECT_NE(env->currentOrder.value().uuid, paid.uuid);

    // What exists is set.
    ASSERT_EQ(run(QStringLiteral("change_parameters_order_flow"),
                  {{"order_uuid", paid.uuid}, {"order_status", "closed"}, {"table_uuid", "table-1"}, {"user_id", 5}}),
              QStringList());
    EXPECT_EQ(order(paid.uuid).table_uuid, QStringLiteral("table-1"));
    EXPECT_EQ(order(paid.uuid).created_by, 5);
    ASSERT_EQ(run(QStringLiteral("change_parameters_order_flow"), {{"order_uuid", paid.uuid}, {"order_status", "draft"}}),
              QStringList());
    EXPECT_EQ(order(paid.uuid).status, QStringLiteral("draft"));
    // One outbox row for each of the two successful runs, however many fields a run sets.
    EXPECT_EQ(count(QStringLiteral("sync")), 2);
}

TEST_F(OrdersTest, RemoveOrder)
{
    const Order empty = addOrder();
    TableBooking booking;
    booking.uuid = uuid();
    booking.order_uuid = empty.uuid;
    // Bookings keep their times as ISO text, unlike orders, which use seconds since the epoch.
    booking.created_at = booking.updated_at = QStringLiteral("2024-01-01T10:00:00.000+00:00");
    insert(booking);
    // Two links to the same booking show that the removal reaches all of its tables and not just
    // the first.
    for (int i = 0; i < 2; ++i) {
        TableBookingToTable link;
        link.uuid = uuid();
        link.table_booking_uuid = booking.uuid;
        link.created_at = link.updated_at = booking.created_at;
        insert(link);
    }

    ASSERT_EQ(run(QStringLiteral("remove_order"), {{"uuid", empty.uuid}}), QStringList());
    const Order removed = order(empty.uuid);
    // The order is marked as deleted and its row stays; the same moment is written to updated_at.
    EXPECT_NE(removed.deleted_at, 0);
    EXPECT_EQ(removed.deleted_at, removed.updated_at);
    EXPECT_EQ(outboxKeys(QStringLiteral("order"), empty.uuid), QStringList({keys({"deleted_at"})}));
    // The booking and both links follow the order and are queued for sync too, one row each.
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'table_booking'")), 1);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'table_booking_to_table'")), 2);
    // In LIKE an underscore matches exactly one character, so this checks the form of the time,
    // such as 2024-01-01T10:00:00.000+00:00, without knowing its value.
    EXPECT_EQ(count(QStringLiteral("table_booking_to_table"), QStringLiteral("deleted_at LIKE '____-__-__T__:__:__.___+00:00'")),
              2);
    EXPECT_TRUE(env->currentOrder.value().uuid.isEmpty());
    // Bookings change as well, but the order table is the only one signalled.
    EXPECT_EQ(signalledTables(), QSet<QString>({"order"}));

    const Order full = addOrder(QStringLiteral("2"));
    addItem(addReceipt(full), 1);
    struct Case {
        QJsonObject args;
        QStringList result;
    };
    // This flow reads the order from "uuid". An empty argument list and the key "order_uuid" are
    // both refused as an invalid order, although a current order exists, so there is no fallback
    // to it.
    const Case cases[] = {
        {{{"uuid", full.uuid}}, {"Невозможно удалить заказ!", "Сначала удалите позиции из заказа"}},
        {{}, {"Невозможно удалить заказ!", "Невалидный заказ"}},
        {{{"order_uuid", full.uuid}}, {"Невозможно удалить заказ!", "Невалидный заказ"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(QStringLiteral("remove_order"), c.args), c.result);
    // The refusals leave the order undeleted and still selected.
    EXPECT_EQ(order(full.uuid).deleted_at, 0);
    EXPECT_EQ(env->currentOrder.value().uuid, full.uuid);
}

TEST_F(OrdersTest, HardRemoveOrder)
{
    const Order gone = addOrder();
    const Receipt sale = addReceipt(gone);
    const Receipt refund = addReceipt(gone, {{"type", "return"}});
    // Both items are already marked as deleted, so the order counts as empty and may be removed.
    // The order further down with a live item is refused.
    const ReceiptItem a = addItem(sale, 1, {{"deleted_at", nowSecs()}});
    const ReceiptItem b = addItem(refund, 1, {{"deleted_at", nowSecs()}});
    ReceiptItemRecipeChange change;
    change.uuid = uuid();
    change.receipt_item_uuid = a.uuid;
    insert(change);
    // This status record is the one kind of row linked to an item that is expected to survive the
    // removal.
    insert(ReceiptItemStatusAt::startPreparing(a, nowSecs()));
    const Order kept = addOrder(QStringLiteral("2"), false);

    // Queues an unsent change for each record about to disappear: the order, two receipts, two
    // items and a recipe change.
    for (const auto& [name, entity] : {std::pair{"order", gone.uuid}, std::pair{"receipt", sale.uuid},
                                       std::pair{"receipt", refund.uuid}, std::pair{"receipt_item", a.uuid},
                                       std::pair{"receipt_item", b.uuid},
                                       std::pair{"receipt_item_recipe_change", change.uuid}})
        addSync(QString::fromLatin1(name), entity, false);
    // These two rows must survive: the first was already sent, the second belongs to another
    // order. Of the eight rows seeded, two remain.
    addSync(QStringLiteral("order"), gone.uuid, true);
    addSync(QStringLiteral("order"), kept.uuid, false);

    // Here the argument is "order_uuid", the reverse of remove_order, and the wrong key is refused
    // before anything is touched.
    EXPECT_EQ(run(QStringLiteral("hard_remove_order"), {{"uuid", gone.uuid}}),
              QStringList({"Невозможно удалить заказ!", "Невалидный заказ"}));
    ASSERT_EQ(run(QStringLiteral("hard_remove_order"), {{"order_uuid", gone.uuid}}), QStringList());

    // The rows are gone from the tables, not just marked, so the counts drop to zero.
    EXPECT_EQ(count(QStringLiteral("order"), QStringLiteral("uuid = ?"), {gone.uuid}), 0);
    EXPECT_EQ(count(QStringLiteral("receipt")), 0);
    EXPECT_EQ(count(QStringLiteral("receipt_item")), 0);
    EXPECT_EQ(count(QStringLiteral("receipt_item_recipe_change")), 0);
    EXPECT_EQ(count(QStringLiteral("receipt_item_status_at")), 1);
    // The total of two also shows that the removal queues no rows of its own.
    EXPECT_EQ(count(QStringLiteral("sync")), 2); // the sent row and the other order's row
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("is_sync = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("entity_uuid = ?"), {kept.uuid}), 1);
    EXPECT_TRUE(env->currentOrder.value().uuid.isEmpty());
    EXPECT_EQ(signalledTables(), QSet<QString>({"order", "receipt", "receipt_item", "receipt_item_recipe_change"}));

    // One live item is enough to refuse the removal, and the order's row stays.
    const Order full = addOrder(QStringLiteral("3"));
    addItem(addReceipt(full), 1);
    EXPECT_EQ(run(QStringLiteral("hard_remove_order"), {{"order_uuid", full.uuid}}),
              QStringList({"Невозможно удалить заказ!", "Сначала удалите позиции из заказа"}));
    EXPECT_EQ(count(QStringLiteral("order"), QStringLiteral("uuid = ?"), {full.uuid}), 1);
}

TEST_F(OrdersTest, ClearOrder)
{
    const Order current = addOrder();
    // The discount is seeded so that its reset to 0 can be seen once the receipt is cleared.
    const Receipt sale = addReceipt(current, {{"discount_amount", 30}});
    const Receipt refund = addReceipt(current, {{"type", "return"}});
    // Only this item is in work. Clearing must end that, and the queued keys should differ from
    // those of the idle item.
    const ReceiptItem busy = addItem(sale, 1, {{"in_work", true}});
    const ReceiptItem idle = addItem(sale, 1);
    const ReceiptItem returned = addItem(refund, 1);
    insertRow(QStringLiteral("keg"), {{"uuid", "keg-1"}, {"quantity", 50}, {"used_quantity", 1.0}, {"created_at", 1},
                                      {"updated_at", 1}});
    // Stores just the action and leaves the keg's used_quantity alone. The keg was seeded with 1.0
    // used, more than the pours add up to.
    auto pour = [&](const ReceiptItem& into, double quantity, const QString& keg) {
        KegAction action;
        action.uuid = uuid();
        action.keg_uuid = keg;
        action.type = KegAction::TYPE_SELL;
        action.quantity = quantity;
        action.receipt_item_uuid = into.uuid;
        insert(action);
        return action;
    };
    const KegAction first = pour(busy, 0.5, QStringLiteral("keg-1"));
    pour(idle, 0.3, QStringLiteral("keg-1"));
    // Two special cases in one: the item is on a return receipt, and no keg row with this uuid
    // exists.
    const KegAction orphan = pour(returned, 0.2, QStringLiteral("keg-gone"));

    ASSERT_EQ(run(QStringLiteral("clear_order"), {{"uuid", current.uuid}, {"reason_uuid", "reason-1"}}), QStringList());
    for (const ReceiptItem& cleared : {busy, idle}) {
        const ReceiptItem after = item(cleared.uuid);
        EXPECT_NE(after.deleted_at, 0);
        EXPECT_EQ(after.warehouse_writeoff_reason_uuid, QStringLiteral("reason-1"));
        EXPECT_FALSE(after.in_work);
    }
    // in_work is queued for the item whose flag really changed; the idle item was not in work, so
    // its body leaves the key out.
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), busy.uuid),
              QStringList({keys({"deleted_at", "warehouse_writeoff_reason_uuid", "in_work"})}));
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), idle.uuid),
              QStringList({keys({"deleted_at", "warehouse_writeoff_reason_uuid"})}));
    // Clearing stops at return receipts: neither the receipt nor its item is deleted.
    EXPECT_EQ(item(returned.uuid).deleted_at, 0);
    EXPECT_EQ(receipt(refund.uuid).deleted_at, 0);
    const Receipt cleared = receipt(sale.uuid);
    EXPECT_NE(cleared.deleted_at, 0);
    EXPECT_EQ(cleared.discount_amount, 0);
    EXPECT_EQ(cleared.updated_at, cleared.deleted_at);
    // The two pours of the cleared items are given back: 1.0 - 0.5 - 0.3 = 0.2. The tolerance is
    // needed because these fractions are not exact in binary.
    EXPECT_NEAR(logic->keg(QStringLiteral("keg-1")).keg().result().used_quantity, 0.2, 1e-9);
    EXPECT_EQ(outboxKeys(QStringLiteral("keg"), QStringLiteral("keg-1")), QStringList({keys({"used_quantity"})}));
    EXPECT_NE(logic->kegAction(first.uuid).kegAction().result().deleted_at, 0);
    // The pour on the return receipt is deleted as well, even though its item stays and its keg
    // does not exist.
    EXPECT_NE(logic->kegAction(orphan.uuid).kegAction().result().deleted_at, 0);
    // Two items, one receipt, one keg and three keg actions make seven queued rows.
    EXPECT_EQ(count(QStringLiteral("sync")), 2 + 1 + 1 + 3);
    // The order's own row is not touched, which is why "order" is absent from the signalled
    // tables.
    EXPECT_EQ(order(current.uuid).updated_at, current.updated_at);
    EXPECT_EQ(signalledTables(), QSet<QString>({"keg", "keg_action", "receipt_item", "receipt"}));

    // The rule looks at the order being cleared, also when another one is current.
    Order paid = current;
    paid.is_paid = true;
    // Overwrites the stored order with a paid copy under the same uuid. The order made current
    // next is unpaid, so a flow that looked at the current order would not refuse.
    insert(paid);
    env->currentOrder.setValue(addOrder(QStringLiteral("2"), false));
    EXPECT_EQ(run(QStringLiteral("clear_order"), {{"uuid", current.uuid}}),
              QStringList({"Невозможно очистить заказ", "Заказ оплачен"}));
}

} // namespace
