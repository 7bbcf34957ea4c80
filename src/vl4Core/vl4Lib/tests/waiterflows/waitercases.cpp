/*
 * Builds the data for a table-driven run of waiter flows: venue() gives the rows to seed, and
 * cases() gives the flows to run with the expected answer and the SQL checks on the store
 * afterwards. Small builders fill in default columns so that a row names only what matters to its
 * case. The cases share one seeded store and build on each other, so their order is part of the
 * data. toJson() turns statements into JSON, and argumentsOf() completes a case's arguments with
 * values that exist only once earlier cases have run.
 */
#include "waitercases.h"

#include "flowstoretest.h"
#include "services/useraccess/userrights.h"

#include <QJsonDocument>

namespace waitercases {

namespace {

// A shift closed long ago: the orders of the discount cases belong to it, so
// that the open shift can be closed later in the table.
const QString OldShift = QStringLiteral("wc-old-shift");

// Keys in extra win over the defaults in base, because insert() replaces an existing key. That is
// how item() can be given a total of 1200 over its default of 600.
QVariantMap merged(QVariantMap base, const QVariantMap& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

QString rightsWithout(const QStringList& refused)
{
    // One letter per operation, 'a' for granted and 'n' for refused. The text has 23 letters, so
    // each position has to be between 0 and 22.
    QString text(23, QLatin1Char('a'));
    for (const QString& operation : refused)
        text[UserRights::position(operation)] = QLatin1Char('n');
    return text;
}

Statement order(const QString& uuid, const QVariantMap& extra = {})
{
    // Hangs on the old closed shift unless extra says otherwise. The table is named like an SQL
    // keyword, which is why the checks write it in backticks.
    return row(QStringLiteral("order"), merged({{"uuid", uuid}, {"number", "1"}, {"shift_uuid", OldShift},
                                                {"status", "new"}, {"is_paid", 0}, {"created_at", 10},
                                                {"updated_at", 10}},
                                               extra));
}

Statement receipt(const QString& uuid, const QString& orderUuid, const QVariantMap& extra = {})
{
    // Several receipts may share an order; wc-o4 has two, told apart by uuid and created_at.
    return row(QStringLiteral("receipt"), merged({{"uuid", uuid}, {"order_uuid", orderUuid}, {"shift_uuid", OldShift},
                                                  {"type", "full"}, {"is_paid", 0}, {"created_at", 20},
                                                  {"updated_at", 20}},
                                                 extra));
}

// One pending item of a menu position at `price` a piece.
Statement item(const QString& uuid, const QString& receiptUuid, int menuId, int price, const QVariantMap& extra = {})
{
    // The total is not computed from the quantity. A row with another quantity has to pass its own
    // total too, as wc-i2 does with 2 pieces at 600 and a total of 1200.
    return row(QStringLiteral("receipt_item"),
               merged({{"uuid", uuid}, {"receipt_uuid", receiptUuid}, {"menu_id", menuId}, {"quantity", 1.0},
                       {"menu_price", price}, {"price", price}, {"total", price}, {"status", "pending"},
                       {"created_at", 30}, {"updated_at", 30}},
                      extra));
}

Statement keg(const QString& uuid, const QVariantMap& extra = {})
{
    // Loose by default, with no tap and no opening time, and with the full 30 left. Rows that
    // start on a tap name it in extra.
    return row(QStringLiteral("keg"), merged({{"uuid", uuid}, {"menu_id", 1010}, {"nomenclature_id", 2020},
                                              {"quantity", 30.0}, {"used_quantity", 0.0}, {"created_at", 40},
                                              {"updated_at", 40}},
                                             extra));
}

Check check(const QString& sql, const QVariant& expected)
{
    // The expected value is kept as text, so a check can be given a number or a string: 25050
    // becomes "25050". Checks that join several columns with '/' compare them in one go.
    return {sql, expected.toString()};
}

// The refusal of a flow that only the terminal itself may run.
QStringList terminalOnly(const QString& flow)
{
    return {QStringLiteral("Действие недоступно с другого устройства"),
            QStringLiteral("Действие «%1» выполняется только на этом терминале").arg(flow)};
}

// One answer serves both a request that names no user and one that names an inactive user.
const QStringList NoUser{QStringLiteral("Пользователь устройства не найден"),
                         QStringLiteral("Войдите на устройстве заново")};

QStringList noRight(const QString& flow)
{
    return {QStringLiteral("Доступ запрещен"), QStringLiteral("У пользователя нет права на действие «%1»").arg(flow)};
}

QJsonArray tables(const QStringList& uuids)
{
    // The order of the uuids is kept, and it matters: the order opened for a booking is expected
    // at the first table, "wc-ta" out of "wc-ta" and "wc-tb".
    QJsonArray array;
    for (const QString& uuid : uuids)
        array << QJsonObject{{"table_uuid", uuid}};
    return array;
}

} // namespace

Statement row(const QString& table, const QVariantMap& values)
{
    // The values are returned separately from the SQL to be bound when the statement runs, so
    // texts with quotes need no escaping here.
    const auto [sql, bound] = TempStore::insertStatement(table, values);
    return {sql, bound};
}

Statement userRow(int id, const QString& access, const QVariantMap& extra)
{
    // The pin is 1000 plus the id, so user 30 gets "1030", the code that the sign-in case sends.
    return row(QStringLiteral("user_general"),
               merged({{"id", id}, {"firstname", QStringLiteral("user%1").arg(id)}, {"lastname", "L"},
                       {"pin", QStringLiteral("%1").arg(1000 + id)}, {"access", access}, {"is_active", 1},
                       {"created_at", 1}, {"updated_at", 1}},
                      extra));
}

Statement menuRow(int id, int price, const QVariantMap& extra)
{
    // The uuid follows from the id, as in "wc-menu-1001", which is how the outbox checks can name
    // a position. The discount limit of 100 percent keeps it from interfering unless a row sets
    // another one.
    return row(QStringLiteral("menu"), merged({{"id", id},
                                               {"uuid", QStringLiteral("wc-menu-%1").arg(id)},
                                               {"name", QStringLiteral("dish %1").arg(id)},
                                               {"price", price},
                                               {"is_bulk", 0},
                                               {"is_active", 1},
                                               {"is_free_price", 0},
                                               {"sort_position", id},
                                               {"max_discount_percent", 100.0},
                                               {"created_at", 1},
                                               {"updated_at", 1}},
                                              extra));
}

Statement discountRow(int id, const QVariantMap& extra)
{
    // By default a percentage discount on items with a value of 0. The seeded sums override
    // calc_type, and 7001 also overrides "for" to act on a whole receipt.
    return row(QStringLiteral("discount"),
               merged({{"id", id}, {"type", "simple"}, {"name", QStringLiteral("discount %1").arg(id)}, {"percent", 0},
                       {"sum", 0}, {"entity", "non_entity"}, {"entity_io_type", "none"}, {"calc_type", "percent"},
                       {"for", "receipt_item"}, {"is_active", 1}, {"created_at", 1}, {"updated_at", 1}},
                      extra));
}

// Rows that others refer to come before the rows that refer to them: menu before items, orders
// before receipts, receipts before their items. Most groups of orders serve one or two cases, so a
// new case that changes an existing order can upset the numbers expected by another.
QList<Statement> venue(const Context& context)
{
    // The seed needs nothing from the context, since its times are fixed numbers; only the cases
    // depend on the open shift and the current time.
    Q_UNUSED(context)
    QList<Statement> seed{
        userRow(Waiter, QString(23, QLatin1Char('a')),
             {{"lastname", "Иванов"}, {"firstname", "Иван"}, {"patronymic", "Иванович"}, {"inn", "771234567890"}}),
        userRow(NoMenuRight, rightsWithout({"edit_menu", "crud_writeoff"})),
        userRow(Inactive, QString(23, QLatin1Char('a')), {{"is_active", 0}}),
        row("legal_entity", {{"id", 3}, {"uuid", "wc-le-3"}, {"name", "ООО Ромашка"}}),
        row("shift", {{"uuid", OldShift}, {"type", "general"}, {"number", 1}, {"created_at", 5}, {"updated_at", 6},
                      {"closed_at", 6}}),
        menuRow(1001, 1000),
        menuRow(1002, 600, {{"min_price", 500}}),
        menuRow(1003, 600),
        menuRow(1005, 200, {{"is_stopped", 1}, {"stopped_comment", "нет"}, {"stopped_by", 3}, {"stopped_at", 50}}),
        menuRow(1010, 300, {{"nomenclature_id", 2020}}),
        row("nomenclature", {{"id", 2020}, {"name", "Пиво"}, {"sale_specification", "keg_alcohol"},
                             {"created_at", 1}, {"updated_at", 1}}),
        discountRow(7001, {{"calc_type", "sum"}, {"sum", 300}, {"for", "receipt"}}),
        discountRow(7003, {{"calc_type", "sum"}, {"sum", 201}}),
        discountRow(7004, {{"calc_type", "sum"}, {"sum", 200}}),
        discountRow(7005, {{"type", "client_simple"}, {"welcome_bonus", 100}}),
        // Item discounts.
        order("wc-o1"),
        receipt("wc-r1", "wc-o1"),
        item("wc-i1", "wc-r1", 1001, 1000),
        order("wc-o2"),
        receipt("wc-r2", "wc-o2"),
        item("wc-i2", "wc-r2", 1002, 600, {{"quantity", 2.0}, {"total", 1200}}),
        // Receipt discounts.
        order("wc-o3"),
        receipt("wc-r3", "wc-o3"),
        item("wc-i3", "wc-r3", 1001, 1000),
        order("wc-o4"),
        receipt("wc-r4a", "wc-o4", {{"created_at", 21}}),
        receipt("wc-r4b", "wc-o4", {{"created_at", 22}}),
        item("wc-i4a", "wc-r4a", 1001, 1000),
        item("wc-i4b", "wc-r4b", 1003, 600, {{"quantity", 2.0}, {"total", 1200}}),
        // Undoing them.
        order("wc-o5"),
        receipt("wc-r5", "wc-o5"),
        item("wc-i5", "wc-r5", 1001, 1000,
             {{"quantity", 2.0}, {"price", 875}, {"discount_amount", 150}, {"discount_receipt", 100},
              {"discount_id", 5}, {"discount_base_sum", 150}, {"total", 1750}}),
        order("wc-o6", {{"discount_base_percent", 500}, {"discount_id", 3}}),
        receipt("wc-r6", "wc-o6", {{"discount_base_percent", 500}, {"discount_amount", 10}, {"discount_id", 3}}),
        item("wc-i6", "wc-r6", 1001, 1000,
             {{"quantity", 2.0}, {"discount_amount", 300}, {"discount_receipt", 90}, {"is_recipe_change", 1},
              {"total", 1610}}),
        row("receipt_item_recipe_change", {{"uuid", "wc-c6"}, {"receipt_item_uuid", "wc-i6"}, {"total", 200},
                                           {"discount_receipt_amount", 10}, {"quantity", 2.0}, {"created_at", 35},
                                           {"updated_at", 35}}),
        // Kegs and taps.
        row("tap", {{"id", "wc-t1"}, {"name", "Кран 1"}}),
        row("tap", {{"id", "wc-t2"}, {"name", "Кран 2"}}),
        row("tap", {{"id", "wc-t3"}, {"name", "Кран 3"}}),
        keg("wc-k1", {{"used_quantity", 10.0}, {"tap_id", "wc-t2"}, {"opened_at", 41}}),
        keg("wc-k2"),
        keg("wc-k3", {{"expired_at", 1700086399}, {"rotted_at", 1700172799}, {"used_quantity", 3.0}}),
        keg("wc-k4", {{"tap_id", "wc-t3"}}),
        // Delivery orders.
        order("wc-od1", {{"status", "created"}, {"is_delivery", 1}}),
        order("wc-od2", {{"status", "to_client"}, {"is_delivery", 1}}),
        // Booking: the first active order status.
        row("order_status", {{"id", 1}, {"name", "draft"}, {"is_active", 0}}),
        row("order_status", {{"id", 2}, {"name", "wait"}, {"is_active", 1}}),
        row("order_status", {{"id", 3}, {"name", "new"}, {"is_active", 1}}),
    };
    // Seeded totals have to agree with their parts, as the undo cases start from them. Item wc-i5
    // is 2 * 1000 - 150 - 100 = 1750, or 875 a piece; without its own discount of 150 it becomes
    // 1900 and 950. Item wc-i6 is 2 * 1000 - 300 - 90 = 1610.
    return seed;
}

// Each case gives in turn its title, the flow, the acting user, the arguments, the arguments to be
// read from the store, the expected answer and the checks. An empty expected answer means success.
// The literal 30 inside expected strings is the id of Waiter. Insert a new case with care: many
// start from the state left by the one before, and the first ones count all rows of the outbox.
QList<Case> cases(const Context& context)
{
    const qint64 opened = context.shiftOpenedAt;
    const QString shift = context.shiftUuid;
    // A single id as the result proves two things, that there is exactly one outbox row and who
    // made it; a second row would give "30,30". The second placeholder has no quotes of its own,
    // so it takes either a quoted uuid or a subquery.
    const QString syncBy = QStringLiteral("SELECT group_concat(updated_by) FROM sync WHERE name = '%1' AND entity_uuid = %2");
    // Percentages are stored in hundredths, so 10 percent is expected as 1000 and 12.5 percent as
    // 1250. On a price of 1000 they take off 100 and 125.
    QList<Case> list;

    // --- refusals: always answered, nothing written -------------------------------
    list << Case{"a service flow", "remove_db", Waiter, {}, {}, terminalOnly("remove_db"),
                 {check("SELECT COUNT(*) FROM sync", 0)}};
    // The code is the real pin of Waiter, so the refusal comes from the kind of flow and not from
    // a wrong code.
    list << Case{"a sign-in flow", "auth_pin_code", Waiter, {{"code", "1030"}}, {}, terminalOnly("auth_pin_code"), {}};
    // An unknown name gets the same answer as a flow reserved for the terminal, so the device
    // can't tell the two apart.
    list << Case{"a flow nobody registered", "no_such_flow", Waiter, {}, {}, terminalOnly("no_such_flow"), {}};
    // The seed leaves is_favorite unset, hence the IFNULL. The check shows that the refused flow
    // did not mark the position.
    list << Case{"no user named", "change_favorite_menu_flow", 0, {{"menu_id", 1001}}, {}, NoUser,
                 {check("SELECT IFNULL(is_favorite, 0) FROM menu WHERE id = 1001", 0)}};
    // This user holds all the rights, so is_active = 0 alone is the reason for the refusal.
    list << Case{"an inactive user", "change_favorite_menu_flow", Inactive, {{"menu_id", 1001}}, {}, NoUser, {}};
    // Counts the whole outbox, so it has to stay ahead of the first case that succeeds in writing
    // to it.
    list << Case{"a user without the right", "change_favorite_menu_flow", NoMenuRight, {{"menu_id", 1001}}, {},
                 noRight("change_favorite_menu_flow"), {check("SELECT COUNT(*) FROM sync", 0)}};
    // The right depends on the table named in the arguments: this user lacks crud_writeoff, and
    // the document is a write-off. Documents are queued in http_sync, which has to be still empty
    // here, so the case belongs before the warehouse ones.
    list << Case{"a document type the user may not keep", "save_warehouse_api_flow", NoMenuRight,
                 {{"tableName", "warehouse_writeoff"}, {"args", QJsonObject{{"uuid", "wc-doc-0"}}}}, {},
                 noRight("save_warehouse_api_flow"), {check("SELECT COUNT(*) FROM http_sync", 0)}};

    // --- shift cash --------------------------------------------------------------------
    list << Case{"cash put in, not fiscal", "create_shift_transaction", Waiter,
                 {{"type", "replenishment"}, {"categoryId", 4}, {"amount", 25050}, {"comment", "размен"},
                  {"processedAt", opened + 600}, {"paymentTypeId", 2}, {"legalEntityId", 3}},
                 {}, {},
                 {check("SELECT amount FROM shift_transaction WHERE comment = 'размен'", 25050),
                  check("SELECT processed_at FROM shift_transaction WHERE comment = 'размен'", opened + 600),
                  check("SELECT shift_uuid FROM shift_transaction WHERE comment = 'размен'", shift),
                  check("SELECT finance_category_id || '/' || payment_type_id || '/' || legal_entity_id || '/' || "
                        "is_fiscal FROM shift_transaction WHERE comment = 'размен'", "4/2/3/0"),
                  check("SELECT created_by FROM shift_transaction WHERE comment = 'размен'", Waiter),
                  check(syncBy.arg("shift_transaction", "(SELECT uuid FROM shift_transaction WHERE comment = 'размен')"),
                        Waiter)}};
    // Without processedAt the movement counts as made before the opening, so it is refused and not
    // given the current time.
    list << Case{"cash without a time", "create_shift_transaction", Waiter,
                 {{"type", "expense"}, {"amount", 100}, {"comment", "без времени"}}, {},
                 {"Нельзя провести транзакцию раньше открытия смены", ""},
                 {check("SELECT COUNT(*) FROM shift_transaction WHERE comment = 'без времени'", 0)}};
    // A day is 86400 seconds, so this is one second over. The comment text serves as the key by
    // which the check looks for a row.
    list << Case{"cash 24 hours and a second after the opening", "create_shift_transaction", Waiter,
                 {{"type", "expense"}, {"amount", 100}, {"comment", "поздно"}, {"processedAt", opened + 86401}}, {},
                 {"Смена превысила 24 часа. Транзакция невозможна.", ""},
                 {check("SELECT COUNT(*) FROM shift_transaction WHERE comment = 'поздно'", 0)}};
    // No register serves this terminal: the movement is withdrawn again.
    list << Case{"fiscal cash taken out, no register", "create_shift_transaction", Waiter,
                 {{"type", "expense"}, {"amount", 700}, {"isFiscal", true}, {"comment", "инкассация"}}, {},
                 {"ККТ не выбран", "Юридическое лицо не найдено"},
                 {check("SELECT COUNT(*) FROM shift_transaction WHERE comment = 'инкассация' AND deleted_at > 0", 1),
                  check("SELECT COUNT(*) FROM sync WHERE name = 'shift_transaction' AND entity_uuid = "
                        "(SELECT uuid FROM shift_transaction WHERE comment = 'инкассация')",
                        2)}};

    // --- item discounts ----------------------------------------------------------------
    list << Case{"free item discount of 10 percent", "change_free_discount_receipt_item", Waiter,
                 {{"type", "percent"}, {"value", 10}, {"uuids_array", QJsonArray{"wc-i1", "no-such-item"}}}, {}, {},
                 {check("SELECT discount_amount || '/' || total || '/' || discount_base_percent || '/' || "
                        "IFNULL(discount_id, 0) FROM receipt_item WHERE uuid = 'wc-i1'",
                        "100/900/1000/0"),
                  check(syncBy.arg("receipt_item", "'wc-i1'"), Waiter)}};
    // Two pieces at 600 make 1200, and 1200 - 201 = 999 is below the minimum of 2 * 500 = 1000.
    // The total must stay at 1200, which the next case starts from.
    list << Case{"ready discount below the minimum price", "change_discount_receipt_item", Waiter,
                 {{"id", 7003}, {"uuids_array", QJsonArray{"wc-i2"}}}, {},
                 {"Невозможно применить скидку", "Цена должна быть выше минимальной"},
                 {check("SELECT total FROM receipt_item WHERE uuid = 'wc-i2'", 1200)}};
    // One unit less of discount gives 1200 - 200 = 1000, exactly the minimum, so the limit itself
    // is allowed.
    list << Case{"ready discount down to the minimum price", "change_discount_receipt_item", Waiter,
                 {{"id", 7004}, {"uuids_array", QJsonArray{"wc-i2"}}}, {}, {},
                 {check("SELECT total || '/' || discount_id FROM receipt_item WHERE uuid = 'wc-i2'", "1000/7004")}};

    // --- receipt discounts -------------------------------------------------------------
    list << Case{"free receipt discount of 12.5 percent", "change_free_discount_receipt", Waiter,
                 {{"order_uuid", "wc-o3"}, {"type", "percent"}, {"value", 12.5}}, {}, {},
                 {check("SELECT discount_base_percent || '/' || discount_amount || '/' || IFNULL(discount_id, 0) "
                        "FROM receipt WHERE uuid = 'wc-r3'",
                        "1250/125/0"),
                  check("SELECT discount_receipt FROM receipt_item WHERE uuid = 'wc-i3'", 125),
                  check("SELECT discount_base_percent FROM `order` WHERE uuid = 'wc-o3'", 1250)}};
    // The sum of 300 covers the whole order and is shared between its two receipts, of 1000 and
    // 1200. Both receipts carry the discount id. The check adds the shares up, so it pins that no
    // unit is lost in the split but not how the split is made.
    list << Case{"listed receipt discount of 300", "change_discount_receipt", Waiter,
                 {{"order_uuid", "wc-o4"}, {"id", 7001}}, {}, {},
                 {check("SELECT group_concat(discount_id) FROM (SELECT discount_id FROM receipt WHERE order_uuid = "
                        "'wc-o4' ORDER BY uuid)",
                        "7001,7001"),
                  check("SELECT discount_id || '/' || discount_base_sum FROM `order` WHERE uuid = 'wc-o4'", "7001/300"),
                  check("SELECT SUM(discount_receipt) FROM receipt_item WHERE uuid IN ('wc-i4a', 'wc-i4b')", 300),
                  check(syncBy.arg("order", "'wc-o4'"), Waiter)}};

    // --- undoing discounts -------------------------------------------------------------
    list << Case{"item discount taken back", "undo_discount_item", Waiter, {{"uuids_array", QJsonArray{"wc-i5"}}}, {},
                 {},
                 {check("SELECT total || '/' || price || '/' || discount_amount || '/' || IFNULL(discount_id, 0) || "
                        "'/' || IFNULL(discount_base_sum, 0) FROM receipt_item WHERE uuid = 'wc-i5'",
                        "1900/950/0/0/0")}};
    // The recipe change gets its share back first: 200 + 10 = 210, or 105 for each of 2. The item
    // then comes to 2 * 1000 - 300 + 210 = 1910. Its own discount of 300 stays, and only the
    // receipt share of 90 goes. Receipt and order both lose the discount id and percentage.
    list << Case{"receipt discount taken back", "undo_discount_receipt", Waiter, {{"order_uuid", "wc-o6"}}, {}, {},
                 {check("SELECT total || '/' || price FROM receipt_item_recipe_change WHERE uuid = 'wc-c6'", "210/105"),
                  check("SELECT total || '/' || discount_receipt || '/' || discount_amount FROM receipt_item "
                        "WHERE uuid = 'wc-i6'",
                        "1910/0/300"),
                  check("SELECT discount_amount || '/' || IFNULL(discount_id, 0) || '/' || discount_base_percent "
                        "FROM receipt WHERE uuid = 'wc-r6'",
                        "0/0/0"),
                  check("SELECT IFNULL(discount_id, 0) || '/' || IFNULL(discount_base_percent, 0) FROM `order` "
                        "WHERE uuid = 'wc-o6'",
                        "0/0")}};
    // By now wc-i3 carries a receipt share of 125 from the 12.5 percent case. That share does not
    // count as a discount of the item, so there is nothing to take back.
    list << Case{"no discount to take back", "undo_discount_item", Waiter, {{"uuids_array", QJsonArray{"wc-i3"}}}, {},
                 {"Невозможно отменить скидку", "Скидка отсутствует"}, {}};

    // --- menu --------------------------------------------------------------------------
    list << Case{"favourite", "change_favorite_menu_flow", Waiter, {{"menu_id", 1001}}, {}, {},
                 {check("SELECT is_favorite || '/' || favorite_by FROM menu WHERE id = 1001", "1/30"),
                  check(syncBy.arg("menu", "'wc-menu-1001'"), Waiter)}};
    // The flow flips each position on its own: 1002 was on sale and gets stopped with the comment,
    // while 1005 was seeded as stopped and is released, with its comment and time cleared.
    list << Case{"stop list", "change_stop_list_menu_flow", Waiter,
                 {{"menu_ids", QJsonArray{1002, 1005}}, {"comment", "закончилось"}}, {}, {},
                 {check("SELECT is_stopped || '/' || stopped_comment || '/' || stopped_by FROM menu WHERE id = 1002",
                        "1/закончилось/30"),
                  check("SELECT is_stopped || '/' || IFNULL(stopped_comment, '') || '/' || IFNULL(stopped_at, 0) "
                        "FROM menu WHERE id = 1005",
                        "0//0")}};
    // The valid position 1003 comes before the unknown 404, so the check would catch a flow that
    // writes as it goes: either the whole list is applied or none of it.
    list << Case{"stop list with a position that does not exist", "change_stop_list_menu_flow", Waiter,
                 {{"menu_ids", QJsonArray{1003, 404}}}, {}, {"Позиция меню не найдена", ""},
                 {check("SELECT IFNULL(is_stopped, 0) FROM menu WHERE id = 1003", 0)}};

    // --- clients -----------------------------------------------------------------------
    list << Case{"client from a full name", "create_client", Waiter,
                 {{"fullname", "Петров Пётр Петрович Младший"}, {"phone", "wc-1"}, {"bornDate", "1990-01-01"}}, {}, {},
                 {check("SELECT lastname || '/' || firstname || '/' || patronymic || '/' || is_active || '/' || "
                        "IFNULL(bonus_balance, 0) FROM client WHERE phone_number = 'wc-1'",
                        "Петров/Пётр/Петрович/1/0")}};
    // The bonus of 100 comes from discount 7005, of type client_simple. The birth date is written
    // day first here, while the neighbouring cases put the year first, and the flow is expected to
    // take both.
    list << Case{"client with a welcome bonus", "create_client", Waiter,
                 {{"fullname", "Клиент Тест"}, {"discountId", 7005}, {"bornDate", "02.01.1990"}, {"phone", "wc-2"}},
                 {}, {}, {check("SELECT bonus_balance FROM client WHERE phone_number = 'wc-2'", 100)}};
    // Also prepares the next case, which needs this client in the store.
    list << Case{"client with an e-mail", "create_client", Waiter,
                 {{"fullname", "Сидоров Сидор"}, {"bornDate", "1990-01-02"}, {"email", "S@x.ru"}, {"phone", "wc-3"}}, {},
                 {}, {check("SELECT COUNT(*) FROM client WHERE phone_number = 'wc-3'", 1)}};
    // Both reasons are reported together, each ending in a line break. The e-mail differs from the
    // stored one only in the case of its letters and still counts as taken. The phone is new, so
    // it adds no reason, and the check can use it to look for an unwanted row.
    list << Case{"the same client again", "create_client", Waiter,
                 {{"fullname", "Сидоров Сидор"}, {"bornDate", "1990-01-02"}, {"email", "s@X.ru"}, {"phone", "wc-4"}}, {},
                 {"Невозможно создать", "Данный клиент зарегистрирован.\nДанный email занят.\n"},
                 {check("SELECT COUNT(*) FROM client WHERE phone_number = 'wc-4'", 0)}};

    // --- kegs --------------------------------------------------------------------------
    list << Case{"keg created on a tap", "create_keg_flow", Waiter,
                 {{"menu_id", 1010}, {"quantity", 50}, {"tap_id", "wc-t1"}}, {}, {},
                 {check("SELECT quantity || '/' || (opened_at > 0) || '/' || created_by FROM keg WHERE tap_id = 'wc-t1'",
                        "50/1/30"),
                  check("SELECT group_concat(type) FROM keg_action WHERE tap_id = 'wc-t1'", "attach")}};
    // The expiry is moved 86399 seconds on, one second short of a full day: 1700000000 becomes
    // 1700086399. Without a tap the keg counts as not opened, so opened_at stays unset.
    list << Case{"keg created loose", "create_keg_flow", Waiter,
                 {{"menu_id", 1010}, {"quantity", 30.5}, {"expired_at", 1700000000}, {"markcode", "wc-mark"}}, {}, {},
                 {check("SELECT quantity || '/' || IFNULL(opened_at, 0) || '/' || expired_at FROM keg WHERE markcode = 'wc-mark'",
                        "0/0/1700086399")}};
    // The seed has wc-k1 on this tap.
    list << Case{"keg created on a taken tap", "create_keg_flow", Waiter, {{"menu_id", 1010}, {"tap_id", "wc-t2"}}, {},
                 {"К крану уже подключена кега", ""}, {}};
    // Of 30 the keg has used 10, so 20 are left and 20.5 is too much. The used quantity has to
    // stay at 10 for the following cases.
    list << Case{"more spilled than is left", "spill_keg_flow", Waiter, {{"keg_uuid", "wc-k1"}, {"quantity", 20.5}}, {},
                 {"Нельзя списать больше, чем осталось", ""},
                 {check("SELECT used_quantity FROM keg WHERE uuid = 'wc-k1'", 10)}};
    // A negative quantity gives back what was written off by mistake: 10 - 4 = 6.
    list << Case{"spill corrected", "spill_keg_flow", Waiter, {{"keg_uuid", "wc-k1"}, {"quantity", -4.0}}, {}, {},
                 {check("SELECT used_quantity FROM keg WHERE uuid = 'wc-k1'", 6)}};
    // After the correction 30 - 6 = 24 are left, and spilling exactly the rest is allowed. The
    // list of actions holds -4 and 24 only, so the refused 20.5 left no trace.
    list << Case{"the whole rest spilled", "spill_keg_flow", Waiter, {{"keg_uuid", "wc-k1"}, {"quantity", 24.0}}, {}, {},
                 {check("SELECT used_quantity FROM keg WHERE uuid = 'wc-k1'", 30),
                  check("SELECT group_concat(quantity) FROM (SELECT quantity FROM keg_action WHERE keg_uuid = 'wc-k1' "
                        "AND type = 'spill' ORDER BY rowid)",
                        "-4,24")}};
    // Tap wc-t1 was free in the seed; the keg created on it a few cases earlier occupies it now.
    list << Case{"keg attached to a taken tap", "attach_keg_flow", Waiter,
                 {{"keg_uuid", "wc-k2"}, {"tap_id", "wc-t1"}, {"rotted_at", context.now + 86400}}, {},
                 {"К крану уже подключена кега", ""}, {}};
    // The keg loses its tap, so the action row is the place that still tells which tap it came
    // from. The next case needs wc-t2 to be free.
    list << Case{"keg detached", "detach_keg_flow", Waiter, {{"keg_uuid", "wc-k1"}}, {}, {},
                 {check("SELECT IFNULL(tap_id, '') FROM keg WHERE uuid = 'wc-k1'", ""),
                  check("SELECT tap_id FROM keg_action WHERE keg_uuid = 'wc-k1' AND type = 'detach'", "wc-t2")}};
    // Works only after the detach above. Attaching sets the opening time, and here rotted_at is
    // stored exactly as sent, without the shift to the end of a day.
    list << Case{"keg attached to the freed tap", "attach_keg_flow", Waiter,
                 {{"keg_uuid", "wc-k2"}, {"tap_id", "wc-t2"}, {"rotted_at", context.now + 86400}}, {}, {},
                 {check("SELECT tap_id || '/' || (opened_at > 0) || '/' || rotted_at FROM keg WHERE uuid = 'wc-k2'",
                        QStringLiteral("wc-t2/1/%1").arg(context.now + 86400))}};
    // The expiry equals the stored value and must stay at 1700086399, or each edit would push it
    // on by another day. The changed rotted_at does get the shift: 1700200000 + 86399 =
    // 1700286399. The new quantity replaces the old one, while the 3 already used are kept.
    list << Case{"keg edited with its expiry sent back", "edit_keg_flow", Waiter,
                 {{"keg_uuid", "wc-k3"}, {"menu_id", 1010}, {"quantity", 40}, {"expired_at", 1700086399},
                  {"rotted_at", 1700200000}},
                 {}, {},
                 {check("SELECT expired_at || '/' || rotted_at || '/' || quantity || '/' || used_quantity FROM keg "
                        "WHERE uuid = 'wc-k3'",
                        "1700086399/1700286399/40/3")}};
    // The row is only marked as deleted and keeps its tap id, so a query for kegs on a tap has to
    // look at deleted_at as well.
    list << Case{"keg deleted", "delete_keg_flow", Waiter, {{"keg_uuid", "wc-k4"}}, {}, {},
                 {check("SELECT (deleted_at > 0) || '/' || tap_id FROM keg WHERE uuid = 'wc-k4'", "1/wc-t3")}};

    // --- delivery ----------------------------------------------------------------------
    list << Case{"delivery one step on", "change_delivery_order_status_flow", Waiter, {{"order_uuid", "wc-od1"}}, {}, {},
                 {check("SELECT status FROM `order` WHERE uuid = 'wc-od1'", "production")}};
    // The same request on the same order goes one step further, from "production" to
    // "preparation": the next status follows from the stored one and is not sent by the device.
    list << Case{"delivery another step on", "change_delivery_order_status_flow", Waiter, {{"order_uuid", "wc-od1"}},
                 {}, {}, {check("SELECT status FROM `order` WHERE uuid = 'wc-od1'", "preparation")}};
    // With cancel_order the order goes straight to "closed" instead of taking the next step.
    list << Case{"delivery cancelled", "change_delivery_order_status_flow", Waiter,
                 {{"order_uuid", "wc-od2"}, {"cancel_order", true}}, {}, {},
                 {check("SELECT status FROM `order` WHERE uuid = 'wc-od2'", "closed")}};
    list << Case{"delivery of an unknown order", "change_delivery_order_status_flow", Waiter,
                 {{"order_uuid", "nope"}}, {}, {"Заказ не найден", ""}, {}};

    // --- warehouse documents -----------------------------------------------------------
    list << Case{"warehouse document changed", "save_warehouse_api_flow", Waiter,
                 {{"tableName", "warehouse_invoice"},
                  {"args", QJsonObject{{"id", 17}, {"uuid", "wc-doc-1"}, {"processed_at", "2030-01-01 10:00:00"},
                                       {"doc_date", "2030-01-01 09:00:00"}, {"comment", "поставка"}}}},
                 {}, {},
                 {check("SELECT name || '/' || json_extract(body, '$.type_operation') || '/' || "
                        "json_extract(body, '$.id') || '/' || json_extract(body, '$.comment') || '/' || updated_by "
                        "FROM http_sync WHERE entity_uuid = 'wc-doc-1'",
                        "warehouse_invoice/patch/17/поставка/30")}};
    // No document wc-doc-2 is seeded, so the removal does not depend on a local row. It queues a
    // request that carries the operation and the id, just as the change above queues a "patch".
    list << Case{"warehouse document removed", "remove_warehouse_api_flow", Waiter,
                 {{"tableName", "warehouse_invoice"}, {"id", 5}, {"uuid", "wc-doc-2"}}, {}, {},
                 {check("SELECT json_extract(body, '$.type_operation') || '/' || json_extract(body, '$.id') "
                        "FROM http_sync WHERE entity_uuid = 'wc-doc-2'",
                        "delete/5")}};

    // --- shifts (the general shift closes and a new one opens) -------------------------
    list << Case{"personal shift opened", "open_personal_shift", Waiter, {{"uuid", "wc-p30"}}, {}, {},
                 {check("SELECT user_id || '/' || number || '/' || parent_uuid FROM shift WHERE uuid = 'wc-p30'",
                        QStringLiteral("30/1/%1").arg(shift))}};
    // The shift wc-p30 from the case before is still open, and a user can have one personal shift
    // open at a time.
    list << Case{"second personal shift", "open_personal_shift", Waiter, {}, {},
                 {"Невозможно открыть личную смену!", "Личная смена уже открыта"}, {}};
    // The closing time is taken from the arguments, 7200 seconds after the general shift opened
    // and so 100 seconds before that one closes below.
    list << Case{"personal shift closed", "close_personal_shift", Waiter, {{"close_date", opened + 7200}}, {}, {},
                 {check("SELECT closed_at FROM shift WHERE uuid = 'wc-p30'", opened + 7200)}};
    // The shift from the context is still open here, so this case has to come before the closing.
    list << Case{"general shift already open", "open_shift", Waiter, {}, {},
                 {"Невозможно открыть смену!", "Общая смена уже открыта"}, {}};
    // The closed amount is taken from the cash balance list, 700 from its single entry, and that
    // entry becomes one shift_amount row. From here until the next case no general shift is open,
    // so flows that need one can't be placed in between.
    list << Case{"general shift closed", "close_shift", Waiter,
                 {{"close_date", opened + 7300}, {"comment", "вечер"},
                  {"cash_balance_json", QJsonArray{QJsonObject{{"amount", 700}, {"legal_entity_id", 3}}}}},
                 {}, {},
                 {check("SELECT closed_at || '/' || closed_amount || '/' || closed_comment FROM shift WHERE uuid = '" + shift + "'",
                        QStringLiteral("%1/700/вечер").arg(opened + 7300)),
                  check("SELECT COUNT(*) FROM shift_amount WHERE type = 'closed'", 1)}};
    // The uuid and number sent are kept, and the booking cases rely on wc-g2. The amounts add up
    // to 1000 + 500 = 1500, and the entry without a legal entity counts too.
    list << Case{"general shift opened", "open_shift", Waiter,
                 {{"uuid", "wc-g2"}, {"number", 42}, {"comment", "утро"},
                  {"cash_balance_json", QJsonArray{QJsonObject{{"amount", 1000}, {"legal_entity_id", 3}},
                                                   QJsonObject{{"amount", 500}}}}},
                 {}, {},
                 {check("SELECT number || '/' || created_amount || '/' || user_id FROM shift WHERE uuid = 'wc-g2'",
                        "42/1500/30"),
                  check("SELECT SUM(amount) FROM shift_amount WHERE shift_uuid = 'wc-g2' AND type = 'created'", 1500)}};

    // --- table bookings (cloud first) --------------------------------------------------
    list << Case{"tables booked", "booking_table_flow", Waiter,
                 {{"booking", QJsonObject{{"table_uuids", tables({"wc-ta", "wc-tb"})}, {"number_guests", "4"},
                                          {"min_order_amount", 500000}, {"name", "Бронь А"}, {"comment", "у окна"}}}},
                 {}, {},
                 {check("SELECT number_guests || '/' || min_order_amount || '/' || created_by FROM table_booking "
                        "WHERE name = 'Бронь А'",
                        "4/500000/30"),
                  check("SELECT COUNT(*) FROM table_booking_to_table WHERE table_booking_uuid = "
                        "(SELECT uuid FROM table_booking WHERE name = 'Бронь А')",
                        2),
                  check("SELECT status || '/' || comment FROM `order` WHERE uuid = "
                        "(SELECT order_uuid FROM table_booking WHERE name = 'Бронь А')",
                        "wait/у окна")}};
    // The booking's uuid is made by the flow, so it is unknown while this table is built; the case
    // carries a query for it instead. The order moves to the currently open shift wc-g2 and to the
    // first booked table.
    list << Case{"guests of the booking arrive", "open_order_booking_flow", Waiter, {},
                 {{"uuid", "SELECT uuid FROM table_booking WHERE name = 'Бронь А'"}}, {},
                 {check("SELECT shift_uuid || '/' || table_uuid FROM `order` WHERE uuid = "
                        "(SELECT order_uuid FROM table_booking WHERE name = 'Бронь А')",
                        "wc-g2/wc-ta")}};
    // Has no checks of its own; it provides a booking for the next case to cancel.
    list << Case{"second booking", "booking_table_flow", Waiter,
                 {{"booking", QJsonObject{{"table_uuids", tables({"wc-tc"})}, {"number_guests", "2"}, {"name", "Бронь Б"}}}},
                 {}, {}, {}};
    // Cancelling reaches three places: the booking, its table links and its order, and each is
    // marked as deleted. For the booking deleted_at is compared with an empty text, for the order
    // with a number.
    list << Case{"booking cancelled", "delete_booking_table_flow", Waiter, {},
                 {{"uuid", "SELECT uuid FROM table_booking WHERE name = 'Бронь Б'"}}, {},
                 {check("SELECT (deleted_at <> '') FROM table_booking WHERE name = 'Бронь Б'", 1),
                  check("SELECT COUNT(*) FROM table_booking_to_table WHERE deleted_at IS NULL AND table_booking_uuid = "
                        "(SELECT uuid FROM table_booking WHERE name = 'Бронь Б')",
                        0),
                  check("SELECT deleted_at > 0 FROM `order` WHERE uuid = "
                        "(SELECT order_uuid FROM table_booking WHERE name = 'Бронь Б')",
                        1)}};
    list << Case{"unknown booking cancelled", "delete_booking_table_flow", Waiter, {{"uuid", "no-such-booking"}}, {},
                 {"Не удалось удалить бронирование", "Не найдено бронирование"}, {}};
    return list;
}

// Keeps the order of the statements, which the seed depends on. The bound values pass through
// JSON, so only types that JSON can carry arrive unchanged.
QJsonArray toJson(const QList<Statement>& statements)
{
    QJsonArray array;
    for (const Statement& statement : statements)
        array << QJsonObject{{"sql", statement.sql}, {"values", QJsonArray::fromVariantList(statement.values)}};
    return array;
}

// To be called just before the case runs, not for the whole table in advance, because the queries
// look for rows written by earlier cases. Each query result is inserted as a string and replaces a
// plain argument of the same name; a case without queries gets its arguments back unchanged.
QJsonObject argumentsOf(const Case& testCase, const std::function<QString(const QString&)>& scalar)
{
    QJsonObject args = testCase.args;
    for (auto it = testCase.argsFromStore.begin(); it != testCase.argsFromStore.end(); ++it)
        args.insert(it.key(), scalar(it.value()));
    return args;
}

} // namespace waitercases
