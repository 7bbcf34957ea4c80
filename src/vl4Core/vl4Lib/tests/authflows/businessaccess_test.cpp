// The business rules, one table row per decision: the state, the rule and its
// argument, and the exact verdict.
#include "authtestsupport.h"
#include "logcapture.h"

#include "entities/receiptitem.h"
#include "utils/dbconnectionmanager.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QSqlQuery>
#include <QtConcurrent>

using namespace authtest;

namespace {

using Setup = std::function<void(World&)>;
using BA = BusinessAccessService;

// Unix seconds. The time limits in the table are offsets from this value, so T + 86400 is the last
// second of the 24-hour window and T + 86401 is the first one past it.
const qint64 T = 1700000000; // when the general shift was opened

// Builds a shift in memory and writes no row to the shift table. A closedAt of 0 stands for a
// shift that is still open.
Shift shift(const QString& uuid, qint64 createdAt, qint64 closedAt = 0)
{
    Shift s;
    s.uuid = uuid;
    s.type = QStringLiteral("general");
    s.created_at = createdAt;
    s.updated_at = createdAt;
    s.closed_at = closedAt;
    return s;
}

// Puts the shift into the environment only. Its uuid "g" must match the 'g' written into
// shift_uuid by addOrder and addReceipt, otherwise the close-shift rows would find no orders.
void openGeneral(World& w)
{
    w.env.generalShift.setValue(shift(QStringLiteral("g"), T));
}
// The shift keeps its uuid but has a closing time ten seconds after T. A rule that looked at the
// uuid alone would take it for an open one: opening a new shift is expected to be allowed here,
// while removing or creating an order is refused.
void closedGeneral(World& w)
{
    w.env.generalShift.setValue(shift(QStringLiteral("g"), T, T + 10));
}
void notMaster(World& w)
{
    // Changes a copy and writes it back, so the other terminal settings stay as they were. A
    // default TermianlConfig counts as master, which is why rows without this setup may open a
    // shift.
    TermianlConfig terminal = w.env.terminalConfig.value();
    terminal.is_master = false;
    w.env.terminalConfig.setValue(terminal);
}
// Sets the personal shift without a general one. Rows that need both call openGeneral as well.
void openPersonal(World& w)
{
    Shift p = shift(QStringLiteral("p"), T + 5);
    p.type = QStringLiteral("personal");
    w.env.personalShift.setValue(p);
}

// Writes an order row of shift 'g' to the store and leaves the environment's current order alone.
// The backticks are needed because ORDER is an SQL keyword.
void addOrder(const World& w, const QString& uuid, const QString& number, bool paid = false, bool predcheck = false)
{
    w.exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, is_paid, is_printed_predcheck, created_at, "
                          "updated_at) VALUES (?, 'g', ?, ?, ?, 1, 1)"),
           {uuid, number, paid ? 1 : 0, predcheck ? 1 : 0});
}

// Flags and discounts of one receipt row. The defaults describe a plain unpaid receipt, so a table
// row names just the fields that matter to it, as in {.paid = true}.
struct ReceiptRow
{
    bool paid = false;
    bool printed = false;
    bool waitingCorrection = false;
    int discountSum = 0;
    int discountPercent = 0;
};

// The order uuid is stored as given and the order row is not created here; a setup that needs one
// calls addOrder itself.
void addReceipt(const World& w, const QString& uuid, const QString& order, ReceiptRow r = {})
{
    w.exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, type, is_paid, is_printed, "
                          "waiting_correction, discount_base_sum, discount_base_percent, created_at, updated_at) "
                          "VALUES (?, 'g', ?, 'full', ?, ?, ?, ?, ?, 1, 1)"),
           {uuid, order, r.paid ? 1 : 0, r.printed ? 1 : 0, r.waitingCorrection ? 1 : 0, r.discountSum,
            r.discountPercent});
}

// Properties of one receipt item. The defaults give one unit, not in work, with no discount and no
// mark.
struct ItemRow
{
    double quantity = 1;
    bool inWork = false;
    int discount = 0;
    QString markcode = {};
    QString rr = {};
};

// An empty markcode or rr is written as NULL rather than as an empty string, so an item without a
// mark has no value at all in those columns.
void addItem(const World& w, const QString& uuid, const QString& receipt, ItemRow i = {})
{
    w.exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, quantity, in_work, discount_amount, "
                          "markcode, rr_status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1)"),
           {uuid, receipt, i.quantity, i.inWork ? 1 : 0, i.discount, i.markcode.isEmpty() ? QVariant() : i.markcode,
            i.rr.isEmpty() ? QVariant() : i.rr});
}

// Sets the environment's copy of the current order and touches no store row. Keeping this apart
// from addOrder lets a setup make the two disagree, for example paid in the store and unpaid in
// the copy.
void currentOrder(World& w, const QString& uuid, bool paid = false, bool predcheck = false)
{
    Order order;
    order.uuid = uuid;
    order.is_paid = paid;
    order.is_printed_predcheck = predcheck;
    w.env.currentOrder.setValue(order);
}

// Text arguments are stored as passed, so an empty phone becomes an empty string and not NULL; a
// setup that needs NULL has to update the row afterwards. A deletedAt of 0 is stored as NULL,
// meaning not deleted.
void addClient(const World& w, const QString& uuid, const QString& first, const QString& last, const QString& born,
               const QString& phone, const QString& email, const QString& card, qint64 deletedAt = 0)
{
    w.exec(QStringLiteral("INSERT INTO client (uuid, firstname, lastname, date_birth, phone_number, email, "
                          "card_number, is_active, is_male, created_at, updated_at, deleted_at) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, 1, 1, ?)"),
           {uuid, first, last, born, phone, email, card, deletedAt ? QVariant(deletedAt) : QVariant()});
}

// The schedule is JSON text in the column, unlike the rule's direct argument, which is a JSON
// object. The active flag and the deletion time are separate, so a discount can be active and
// deleted at once, as in the deleted-discount row.
void addDiscount(const World& w, int id, bool active, qint64 deletedAt, const QString& schedule)
{
    w.exec(QStringLiteral("INSERT INTO discount (id, type, name, percent, sum, entity, entity_io_type, calc_type, "
                          "is_active, schedule, created_at, updated_at, deleted_at) "
                          "VALUES (?, 'simple', 'D', 10, 0, 'non_entity', 'in', 'percent', ?, ?, 1, 1, ?)"),
           {id, active ? 1 : 0, schedule, deletedAt ? QVariant(deletedAt) : QVariant()});
}

// Argument for the create-transaction rule, with the time in Unix seconds like T. The fiscal flag
// matters on a terminal that is not master: there a fiscal transaction is refused and a plain one
// is allowed.
QJsonObject txn(qint64 processedAt, bool fiscal = false)
{
    return {{QStringLiteral("processed_at"), processedAt}, {QStringLiteral("is_fiscal"), fiscal}};
}

// Argument for the deletion-reason rule: a map holding the item uuids as a JSON array, and the
// number of units to remove.
QVariantMap reasonArgs(const QStringList& uuids, int count)
{
    return {{QStringLiteral("item_uuids"), QJsonArray::fromStringList(uuids)}, {QStringLiteral("count"), count}};
}

// A Wednesday at the given local time.
QDateTime wednesdayAt(int hour, int minute)
{
    // The date has to stay a Wednesday, because NightSchedule has an entry for that weekday alone.
    return QDateTime(QDate(2024, 5, 15), QTime(hour, minute));
}

// The end is earlier than the start, so the interval runs over midnight: 23:00 is inside it and
// 03:00 is outside.
const QJsonObject NightSchedule{
    {QStringLiteral("wednesday"), QJsonArray{QJsonArray{QStringLiteral("22:00"), QStringLiteral("02:00")}}}};
// The same schedule as NightSchedule in the text form kept in the discount table. Change both
// together, or the rows that pass a schedule and those that pass a discount id will test different
// hours.
const QString NightScheduleText = QStringLiteral(R"({"wednesday":[["22:00","02:00"]]})");

// One decision to check. The expected allowed flag is not stored, since it follows from the
// refusal text being empty.
struct Case
{
    const char* name;
    // Left empty when the cleared world is already the wanted state; the test skips the call then.
    Setup setup;
    // A plain int and not the enum, so that the table can also hold numbers that name no rule,
    // such as 16 and -1.
    int action;
    QVariant argument;
    QString refusal; // empty: allowed
};

// An order "o" in the open shift with one receipt "r" and, where needed, items.
void plainOrder(World& w)
{
    openGeneral(w);
    addOrder(w, QStringLiteral("o"), QStringLiteral("1"));
    addReceipt(w, QStringLiteral("r"), QStringLiteral("o"));
}

// The table is built once, on the first call, and returned by reference. Building it runs no
// setup: the lambdas wait until the test calls them, each on a cleared world, so rows do not
// depend on one another and can be added or moved freely.
const QList<Case>& cases()
{
    static const QList<Case> table{
        // 0 open_shift
        {"open shift on master without shift", {}, BA::OpenShift, {}, {}},
        {"open shift on a waiter terminal", notMaster, BA::OpenShift, {},
         "Открывать смену можно только на главном терминале"},
        {"open shift twice", openGeneral, BA::OpenShift, {}, "Общая смена уже открыта"},
        {"open shift after a closed one", closedGeneral, BA::OpenShift, {}, {}},

        // 1 close_shift
        {"close shift on a waiter terminal", notMaster, BA::CloseShift, {},
         "Закрывать смену можно только на главном терминале"},
        {"close shift with unpaid receipts (text order of numbers)",
         [](World& w) {
             // Numbers are ordered as text, where "10" sorts before "9", hence "10, 9" in the
             // answer. The orders themselves are unpaid too, so this row also shows that unpaid
             // receipts are reported ahead of unpaid orders. Order 11 is paid and must not be
             // listed.
             openGeneral(w);
             addOrder(w, "o9", "9");
             addReceipt(w, "r9", "o9");
             addOrder(w, "o10", "10");
             addReceipt(w, "r10", "o10");
             addOrder(w, "o11", "11", /*paid=*/true);
         },
         BA::CloseShift, {}, "Не оплачены чеки в заказах: 10, 9"},
        {"close shift with unpaid orders",
         [](World& w) {
             // Neither order has a receipt, so the receipt check finds nothing and the order check
             // answers. Order 8 is paid and stays out of the list.
             openGeneral(w);
             addOrder(w, "o7", "7");
             addOrder(w, "o8", "8", /*paid=*/true);
         },
         BA::CloseShift, {}, "Не закрыты заказы: 7"},
        {"close shift with everything paid",
         [](World& w) {
             // Both flags are needed: an unpaid receipt or an unpaid order would each refuse the
             // closing.
             openGeneral(w);
             addOrder(w, "o1", "1", true);
             addReceipt(w, "r1", "o1", {.paid = true});
         },
         BA::CloseShift, {}, {}},

        // 2 create_transaction: created_at <= processed_at <= created_at + 86400
        {"fiscal transaction on a waiter terminal", [](World& w) { notMaster(w); openGeneral(w); },
         BA::CreateTransaction, txn(T, true), "Проводить фискальные транзакции можно только на главном терминале"},
        {"non-fiscal transaction on a waiter terminal", [](World& w) { notMaster(w); openGeneral(w); },
         BA::CreateTransaction, txn(T), {}},
        {"transaction without a shift", {}, BA::CreateTransaction, txn(T), "Общая смена еще не открыта"},
        {"transaction in a closed shift", closedGeneral, BA::CreateTransaction, txn(T), "Общая смена еще не открыта"},
        {"transaction a second before the shift", openGeneral, BA::CreateTransaction, txn(T - 1),
         "Нельзя провести транзакцию раньше открытия смены"},
        {"transaction without processed_at", openGeneral, BA::CreateTransaction, QJsonObject(),
         "Нельзя провести транзакцию раньше открытия смены"},
        {"transaction at the shift's opening", openGeneral, BA::CreateTransaction, txn(T), {}},
        {"transaction at exactly 24 hours", openGeneral, BA::CreateTransaction, txn(T + 86400), {}},
        {"transaction a second after 24 hours", openGeneral, BA::CreateTransaction, txn(T + 86401),
         "Смена превысила 24 часа. Транзакция невозможна."},
        {"transaction given as a map", openGeneral, BA::CreateTransaction,
         QVariantMap{{"processed_at", T + 100}, {"is_fiscal", true}}, {}},

        // 3 open_personal_shift, 4 close_personal_shift
        {"personal shift without general", {}, BA::OpenPersonalShift, {}, "Общая смена еще не открыта"},
        {"personal shift twice", [](World& w) { openGeneral(w); openPersonal(w); }, BA::OpenPersonalShift, {},
         "Личная смена уже открыта"},
        {"personal shift opened", openGeneral, BA::OpenPersonalShift, {}, {}},
        {"close open personal shift", openPersonal, BA::ClosePersonalShift, {}, {}},
        {"close missing personal shift", openGeneral, BA::ClosePersonalShift, {}, "Личная смена еще не открыта"},

        // 5 remove_order
        {"remove order in a closed shift", closedGeneral, BA::RemoveOrder, "o", "Смена закрыта"},
        {"remove order without uuid", openGeneral, BA::RemoveOrder, "", "Невалидный заказ"},
        {"remove unknown order", openGeneral, BA::RemoveOrder, "nope", "Невалидный заказ"},
        {"remove paid order", [](World& w) { openGeneral(w); addOrder(w, "o", "1", true); }, BA::RemoveOrder, "o",
         "Заказ оплачен"},
        {"remove order with items",
         [](World& w) {
             plainOrder(w);
             addItem(w, "i", "r");
         },
         BA::RemoveOrder, "o", "Сначала удалите позиции из заказа"},
        {"remove order: printed receipt first, paid second",
         [](World& w) {
             // Both receipts give a reason to refuse. The expected text is that of the printed,
             // unpaid r1, not the "partly paid" one that r2 alone would give.
             openGeneral(w);
             addOrder(w, "o", "1");
             addReceipt(w, "r1", "o", {.printed = true});
             addReceipt(w, "r2", "o", {.paid = true});
         },
         BA::RemoveOrder, "o", "В заказе чек ожидает подтверждения"},
        {"remove partly paid order",
         [](World& w) {
             // The order's own flag stays unpaid while its receipt is paid, which separates
             // "partly paid" from the "order is paid" refusal.
             openGeneral(w);
             addOrder(w, "o", "1");
             addReceipt(w, "r1", "o", {.paid = true});
         },
         BA::RemoveOrder, "o", "Заказ частично оплачен"},
        {"remove empty order", plainOrder, BA::RemoveOrder, "o", {}},

        // 6 edit_order
        {"edit order in a closed shift", closedGeneral, BA::EditOrder, "", "Смена закрыта"},
        {"edit unknown order without any shift", {}, BA::EditOrder, "nope", {}},
        {"edit paid current order", [](World& w) { openGeneral(w); currentOrder(w, "c", /*paid=*/true); },
         BA::EditOrder, "", "Заказ оплачен"},
        {"edit order with a printed receipt",
         [](World& w) {
             openGeneral(w);
             addOrder(w, "o", "1");
             addReceipt(w, "r", "o", {.printed = true});
         },
         BA::EditOrder, "o", "В заказе чек ожидает подтверждения"},
        {"edit plain order", plainOrder, BA::EditOrder, "o", {}},
        {"edit current order paid in the store, not in the environment's copy",
         [](World& w) {
             // The empty argument means the current order. The copy says unpaid and the store says
             // paid, and the refusal shows that the store row decides when there is one.
             openGeneral(w);
             addOrder(w, "o", "1", /*paid=*/true);
             currentOrder(w, "o");
         },
         BA::EditOrder, "", "Заказ оплачен"},
        {"edit current order paid in the environment's copy only",
         [](World& w) {
             // The reverse of the row above: a paid flag in the copy alone does not refuse. It
             // counts when the store has no such order, as with the order "c" in the
             // paid-current-order row.
             plainOrder(w);
             currentOrder(w, "o", /*paid=*/true);
         },
         BA::EditOrder, "", {}},

        // 7 printed_predcheck, 8 edit_after_correction
        {"pre-check printed for the current order", [](World& w) { currentOrder(w, "c", false, true); },
         BA::PrintedPredcheck, "", "Предчек распечатан"},
        {"pre-check printed in the store, not in the environment's copy",
         [](World& w) {
             // The same precedence for the pre-check flag: the store row has it, the environment's
             // copy does not, and the answer follows the store.
             addOrder(w, "o", "1", false, /*predcheck=*/true);
             currentOrder(w, "o");
         },
         BA::PrintedPredcheck, "", "Предчек распечатан"},
        {"pre-check of another order not printed",
         [](World& w) {
             // The argument names order "o", so the printed flag of the current order "c" must not
             // leak into its verdict.
             currentOrder(w, "c", false, true);
             addOrder(w, "o", "1");
         },
         BA::PrintedPredcheck, "o", {}},
        {"correction pending",
         [](World& w) {
             // No shift is opened here, so this rule has to reach its verdict without one.
             addOrder(w, "o", "1");
             addReceipt(w, "r", "o", {.waitingCorrection = true});
         },
         BA::EditAfterCorrection, "o", "В заказе чек ожидает коррекции"},
        {"correction of a paid receipt",
         [](World& w) {
             // The receipt still waits for correction, but being paid takes it out of the check.
             addOrder(w, "o", "1");
             addReceipt(w, "r", "o", {.paid = true, .waitingCorrection = true});
         },
         BA::EditAfterCorrection, "o", {}},

        // 9 create_order
        {"create order in a closed shift", closedGeneral, BA::CreateOrder, {}, "Смена закрыта"},
        {"create order in an open shift", openGeneral, BA::CreateOrder, {}, {}},
        {"create order without a shift", {}, BA::CreateOrder, {}, "Общая смена еще не открыта"},

        // 10 pay_order
        {"pay an order whose receipts are all paid",
         [](World& w) {
             // The order row is still marked unpaid; the verdict comes from its receipts. The
             // blocked mark is there to show the order of the checks: "already paid" is answered
             // before marking is looked at.
             addOrder(w, "o", "1");
             addReceipt(w, "r", "o", {.paid = true});
             addItem(w, "i", "r", {.markcode = "mc", .rr = "blocked"});
             currentOrder(w, "o");
         },
         BA::PayOrder, {}, "Заказ уже оплачен!"},
        {"pay an order with a blocked mark",
         [](World& w) {
             // Two blocked items still give the refusal text once, not once per item.
             plainOrder(w);
             addItem(w, "i1", "r", {.markcode = "mc", .rr = "blocked"});
             addItem(w, "i2", "r", {.markcode = "mc2", .rr = "blocked"});
             currentOrder(w, "o");
         },
         BA::PayOrder, {}, "Маркировка не прошла проверку: есть заблокированные товары"},
        {"pay an order whose blocked mark is in a paid receipt",
         [](World& w) {
             // The blocked item belongs to the paid receipt "rp", while the unpaid receipt "r"
             // holds an item without a mark. Marks in receipts that are already paid must not stop
             // the payment of the rest.
             plainOrder(w);
             addReceipt(w, "rp", "o", {.paid = true});
             addItem(w, "i1", "rp", {.markcode = "mc", .rr = "blocked"});
             addItem(w, "i2", "r");
             currentOrder(w, "o");
         },
         BA::PayOrder, {}, {}},

        // 11 client data
        {"client with the same name, birth date and phone",
         [](World& w) { addClient(w, "c1", "Ivan", "Petrov", "1990-01-01", "+700", "a@b.c", "77"); },
         BA::ClientData,
         QJsonObject{{"firstName", "Ivan"}, {"lastName", "Petrov"}, {"bornDate", "1990-01-01"}, {"phone", "+700"},
                     {"uuid", "new"}},
         "Данный клиент зарегистрирован.\nДанный номер телефона занят.\n"},
        {"client email in other letter case",
         [](World& w) { addClient(w, "c1", "Ivan", "Petrov", "1990-01-01", "+700", "A@B.c", "77"); },
         BA::ClientData, QJsonObject{{"phone", "+711"}, {"email", "a@b.C"}, {"uuid", "new"}}, "Данный email занят.\n"},
        {"client card taken",
         [](World& w) { addClient(w, "c1", "Ivan", "Petrov", "1990-01-01", "+700", "", "77"); },
         BA::ClientData, QJsonObject{{"phone", "+711"}, {"cardNumber", "77"}, {"uuid", "new"}},
         "Данный номер карты занят.\n"},
        {"client edited with its own uuid",
         [](World& w) { addClient(w, "c1", "Ivan", "Petrov", "1990-01-01", "+700", "a@b.c", "77"); },
         BA::ClientData,
         QJsonObject{{"firstName", "Ivan"}, {"lastName", "Petrov"}, {"bornDate", "1990-01-01"}, {"phone", "+700"},
                     {"email", "a@b.c"}, {"cardNumber", "77"}, {"uuid", "c1"}},
         {}},
        {"client without a phone beside stored clients without one",
         [](World& w) {
             // Leaves one stored client with a NULL phone and one with an empty string. A new
             // client with an empty phone must match neither, or a second client without a phone
             // could not be saved.
             addClient(w, "c1", "Ivan", "Petrov", "1990-01-01", "", "", "");
             w.exec(QStringLiteral("UPDATE client SET phone_number = NULL WHERE uuid = 'c1'"));
             addClient(w, "c2", "Anna", "Orlova", "1991-02-02", "", "", "");
         },
         BA::ClientData, QJsonObject{{"firstName", "Oleg"}, {"lastName", "Sidorov"}, {"phone", ""}, {"uuid", "new"}},
         {}},
        {"deleted client does not collide",
         [](World& w) { addClient(w, "c1", "Ivan", "Petrov", "1990-01-01", "+700", "a@b.c", "77", 5); },
         BA::ClientData, QJsonObject{{"phone", "+700"}, {"uuid", "new"}}, {}},

        // 12 undo_discount_receipt, 13 undo_discount_item
        {"undo receipt discount without discount",
         [](World& w) {
             // The receipt from plainOrder has both the discount sum and the discount percent at
             // 0, which is what counts as no discount.
             plainOrder(w);
             currentOrder(w, "o");
         },
         BA::UndoDiscountReceipt, {}, "Скидка отсутствует"},
        {"undo receipt discount",
         [](World& w) {
             // The percent is 10 and the sum stays 0, so one of the two is enough for a discount
             // to exist.
             addOrder(w, "o", "1");
             addReceipt(w, "r", "o", {.discountPercent = 10});
             currentOrder(w, "o");
         },
         BA::UndoDiscountReceipt, {}, {}},
        {"undo receipt discount without receipts", [](World& w) { currentOrder(w, "o"); }, BA::UndoDiscountReceipt,
         {}, {}},
        {"undo item discount without uuid", {}, BA::UndoDiscountItem, "", "Невалидная позиция"},
        {"undo item discount without discount", [](World& w) { addItem(w, "i", "r"); }, BA::UndoDiscountItem, "i",
         "Скидка отсутствует"},
        {"undo item discount", [](World& w) { addItem(w, "i", "r", {.discount = 500}); }, BA::UndoDiscountItem, "i",
         {}},

        // 14 need_deleted_reason_for_receipt_item
        {"reason: 2 of two items of 1.5 not in work",
         [](World& w) {
             // The quantities add up to 3 and nothing is in work, so removing 2 needs no reason,
             // although neither item covers 2 by itself.
             addItem(w, "a", "r", {.quantity = 1.5});
             addItem(w, "b", "r", {.quantity = 1.5});
         },
         BA::NeedDeletedReason, reasonArgs({"a", "b"}, 2), {}},
        {"reason: count 0 with an item in work", [](World& w) { addItem(w, "a", "r", {.inWork = true}); },
         BA::NeedDeletedReason, reasonArgs({"a"}, 0), {}},
        {"reason: items in work", [](World& w) { addItem(w, "a", "r", {.quantity = 3, .inWork = true}); },
         BA::NeedDeletedReason, reasonArgs({"a"}, 1), "Позиция в работе, нужно указать причину"},
        {"reason: no items", {}, BA::NeedDeletedReason, reasonArgs({}, 1), "Позиция в работе, нужно указать причину"},

        // 15 apply_ready_discount (clock: Wednesday 23:00)
        {"discount without schedule", {}, BA::ApplyReadyDiscount, QJsonObject(), {}},
        {"discount over midnight, at 23:00", {}, BA::ApplyReadyDiscount, NightSchedule, {}},
        {"discount of an active discount id", [](World& w) { addDiscount(w, 4, true, 0, NightScheduleText); },
         BA::ApplyReadyDiscount, 4, {}},
        {"discount of an inactive discount id", [](World& w) { addDiscount(w, 4, false, 0, QString()); },
         BA::ApplyReadyDiscount, 4, "Скидка недоступна"},
        {"discount of a deleted discount id", [](World& w) { addDiscount(w, 4, true, 9, QString()); },
         BA::ApplyReadyDiscount, 4, "Скидка недоступна"},

        // unknown numbers
        {"rule 16", {}, 16, {}, "Неизвестное действие"},
        {"rule -1", {}, -1, {}, "Неизвестное действие"},
    };
    return table;
}

} // namespace

// Back to an empty store and a fresh environment between table rows (one
// store for the whole table keeps it quick).
void clear(World& w)
{
    // These are the tables that the setups write to. Rows reuse uuids such as "o" and "r", so
    // leftovers would mix into the next verdict; a setup that writes to another table needs that
    // table added here.
    for (const char* table : {"order", "receipt", "receipt_item", "client", "discount"})
        w.exec(QStringLiteral("DELETE FROM `%1`").arg(QLatin1String(table)));
    // A default Shift stands for no shift at all, which the rules tell apart from a closed one:
    // creating an order answers "not opened yet" here, and "closed" after closedGeneral.
    w.env.generalShift.setValue(Shift());
    w.env.personalShift.setValue(Shift());
    w.env.currentOrder.setValue(Order());
    // Undoes notMaster: the default configuration is a master terminal again.
    w.env.terminalConfig.setValue(TermianlConfig());
    w.env.pointConfig.setValue(PointConfig());
}

// Runs the table against one World: clear, set up, ask, then compare the text and the flag. The
// checks are non-fatal, so a failing row does not hide the ones after it.
TEST(BusinessRules, EveryRuleAllowsAndRefusesWithItsText)
{
    World w;
    // Wednesday 23:00 lies inside the 22:00 to 02:00 window. With the real clock, the discount
    // rows would pass or fail by the hour of the run. clear() leaves the clock alone, so setting
    // it once is enough.
    w.business.setClock([] { return wednesdayAt(23, 0); });
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Clearing comes before the setup, so the first row also starts from known values and not
        // from whatever World was built with.
        clear(w);
        // Calling an empty std::function throws std::bad_function_call, and many rows have no
        // setup.
        if (c.setup)
            c.setup(w);
        const BusinessAccessResult result = w.business.check(c.action, c.argument);
        EXPECT_EQ(result.message, c.refusal);
        // Ties the flag to the text: an allowed verdict carries no message, and a refusal has to
        // carry one.
        EXPECT_EQ(result.allowed, c.refusal.isEmpty());
    }
}

TEST(BusinessRules, ReadsRunOnTheFlowsThread)
{
    // A flow asks from its pool thread, inside its own transaction: the rule
    // sees rows the flow has written but not committed.
    World w;
    // The close-shift rule looks up orders of the environment's shift, so "g" has to be set for
    // the inserted order to count.
    openGeneral(w);
    auto verdict = QtConcurrent::run([&w] {
        // Qt allows a database connection to be used only in the thread that created it, so the
        // connection is fetched inside the pool thread and not captured from the test.
        QSqlDatabase db = DbConnectionManager::instance()->database();
        db.transaction();
        QSqlQuery insert(db);
        // The order has no receipt, so the expected refusal is the one about unclosed orders.
        insert.exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, created_at, updated_at) "
                                   "VALUES ('late', 'g', '42', 1, 1)"));
        // Has to run before the rollback. The new row is visible solely on the connection that
        // wrote it, so a rule reading through another one would find no unpaid order and allow the
        // closing.
        const BusinessAccessResult result = w.business.check(BA::CloseShift);
        db.rollback();
        return result;
    });
    // The result is read only once the task has ended, since result() would otherwise block
    // without a time limit.
    ASSERT_TRUE(waitFinished(verdict));
    EXPECT_EQ(verdict.result().message, "Не закрыты заказы: 42");
}

TEST(BusinessRules, ScheduleEdges)
{
    World w;
    // Both ends of the window count as inside: 22:00 and 02:00 pass, 21:59 and 02:01 do not. The
    // moments share one Wednesday date, so the hours after midnight are matched against the entry
    // of that same day.
    const struct {
        QTime at;
        bool inside;
    } moments[] = {{QTime(22, 0), true}, {QTime(0, 0), true}, {QTime(2, 0), true}, {QTime(2, 1), false},
                   {QTime(21, 59), false}};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.at.toString().toStdString());
        // Captures the moment by value, so the stored clock does not depend on the loop variable.
        // Each call replaces the clock set before it.
        w.business.setClock([m] { return QDateTime(QDate(2024, 5, 15), m.at); });
        EXPECT_EQ(w.business.check(BA::ApplyReadyDiscount, NightSchedule).allowed, m.inside);
    }
    // An hour past the end, to check the wording: a schedule that does not match is answered as
    // expired, not with the "unavailable" text used for inactive or deleted discounts.
    w.business.setClock([] { return wednesdayAt(3, 0); });
    EXPECT_EQ(w.business.check(BA::ApplyReadyDiscount, NightSchedule).message, "Срок действия скидки истек");
}

TEST(BusinessRules, MarkingVerdicts)
{
    // Each row lists the mode, four statuses, the mark, and the expected verdict. The mode can
    // change the outcome for equal statuses: success/error/success is an unknown status in
    // "strict" and a failed check in "basic". A blocked ts refuses in "basic" even with the other
    // three at success.
    const struct {
        QString mode, rr, lm, oi, ts, markcode;
        bool passed;
        QString text;
    } cases[] = {
        {"strict", "blocked", "success", "success", "", "", true, ""}, // no mark: always passes
        {"none", "blocked", "", "", "", "m", true, ""},
        {"basic", "blocked", "", "", "", "m", false, "есть заблокированные товары"},
        {"basic", "success", "success", "success", "blocked", "m", false, "есть заблокированные товары"},
        {"basic", "success", "pending", "success", "", "m", false, "есть товары ожидающие проверку"},
        {"strict", "success", "success", "success", "", "m", true, ""},
        {"basic", "success", "success", "success", "", "m", true, ""},
        {"strict", "success", "error", "success", "", "m", false, "неизвестный статус"},
        {"strict", "cancel", "error", "success", "", "m", false, "есть товары не прошедшие проверку"},
        {"strict", "error", "cancel", "success", "", "m", false, "есть товары не прошедшие проверку"},
        {"strict", "error", "success", "success", "", "m", true, ""},
        {"strict", "success", "cancel", "decision", "", "m", false, "есть заблокированные товары"},
        {"basic", "error", "cancel", "success", "", "m", false, "есть товары не прошедшие проверку"},
        {"basic", "success", "error", "success", "", "m", false, "есть товары не прошедшие проверку"},
        {"basic", "cancel", "cancel", "decision", "", "m", true, ""},
        {"other", "success", "success", "success", "", "m", false, "неизвестный статус"},
    };
    for (const auto& c : cases) {
        // The trace holds the mode and the four statuses, since the rows have no names of their
        // own.
        SCOPED_TRACE((c.mode + " " + c.rr + "/" + c.lm + "/" + c.oi + "/" + c.ts).toStdString());
        ReceiptItem item;
        item.markcode = c.markcode;
        item.rr_status = c.rr;
        item.lmchz_status = c.lm;
        item.oism_status = c.oi;
        item.tspiot_status = c.ts;
        // Called without a service object: the verdict depends on the item and the mode passed in,
        // so this test needs no World.
        const auto verdict = BA::checkMarkingStatus(item, c.mode);
        EXPECT_EQ(verdict.passed, c.passed);
        // The text is the bare reason. The pay-order rule puts "Маркировка не прошла проверку: "
        // in front of it, as the blocked-mark row of the table shows.
        EXPECT_EQ(verdict.text, c.text);
    }
}

TEST(BusinessRules, ByNameUnknownNamesAreRefused)
{
    World w; // master terminal, no shift: "open_shift" would be allowed
    // Created ahead of the first question so that the log line of the refused name is captured.
    LogCapture log;
    EXPECT_FALSE(w.business.accessTo(QStringLiteral("no_such_action")));
    // Names are matched with letter case: this one is refused although "open_shift" is allowed in
    // the same state.
    EXPECT_FALSE(w.business.accessTo(QStringLiteral("Open_Shift")));
    EXPECT_TRUE(w.business.accessTo(QStringLiteral("open_shift")));
    EXPECT_TRUE(log.contains(QStringLiteral("reason=unknown-action")));

    QJSEngine engine;
    // The array lives on the global object, where the script function finds it by name and the
    // test can read it back.
    engine.globalObject().setProperty(QStringLiteral("answers"), engine.newArray());
    // The outer parentheses make this an expression whose value is the function; without them an
    // unnamed function is a syntax error.
    const QJSValue callback = engine.evaluate(QStringLiteral("(function (r) { answers.push(r); })"));
    // Refers to the same script array and not to a copy, so answers pushed later are seen through
    // it.
    const QJSValue answers = engine.globalObject().property(QStringLiteral("answers"));
    // Waits for at least n answers, because a callback need not have run when can() returns. A
    // surplus answer ends the wait as well and is caught by the exact count below.
    const auto answered = [&](int n) {
        return waitUntil([&] { return answers.property(QStringLiteral("length")).toInt() >= n; });
    };
    // Turns an answer into text in the way texts() does. "false" means allowed, since a callback
    // gets either the boolean false or the refusal text.
    const auto answer = [&](int i) {
        const QJSValue a = answers.property(quint32(i));
        return a.isBool() ? QString::fromLatin1(a.toBool() ? "true" : "false") : a.toString();
    };
    w.business.can(QStringLiteral("no_such_action"), callback);
    // Waiting after each question keeps the answers in the order asked, which the indexes below
    // rely on. It also makes sure that the second answer is in before the shift is opened, so the
    // two "open_shift" questions see different states.
    ASSERT_TRUE(answered(1));
    w.business.can(QStringLiteral("open_shift"), callback);
    ASSERT_TRUE(answered(2));
    openGeneral(w);
    w.business.can(QStringLiteral("open_shift"), callback);
    ASSERT_TRUE(answered(3));
    // Gives a repeated callback still in the event queue the chance to arrive before the count is
    // taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.property(QStringLiteral("length")).toInt(), 3); // each callback exactly once
    // An unknown name gets the same text as an unknown rule number in the table.
    EXPECT_EQ(answer(0), "Неизвестное действие");
    EXPECT_EQ(answer(1), "false");
    EXPECT_EQ(answer(2), "Общая смена уже открыта");
}
