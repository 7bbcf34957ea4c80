/*
 * Answers questions about one order by walking down from it: receipts by order_uuid, items by
 * receipt_uuid, then keg actions and recipe changes by item uuid. Each method runs its own
 * statement keyed by m_uuid and the object stores no result, so the methods can be called in any
 * order. The deletion filters differ between methods, so check which table's deleted_at a
 * statement tests before reusing its joins.
 */
#include "repos/orderlogic.h"

#include "repos/readerquery.h"

OrderLogic::OrderLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<Order> OrderLogic::order()
{
    // ORDER is an SQL keyword, so the table name must stay quoted.
    return ReaderQuery::one<Order>(QStringLiteral("SELECT * FROM `order` WHERE uuid = ?"), {ReaderQuery::text(m_uuid)});
}

QFuture<bool> OrderLogic::haveItemsForWork()
{
    // COUNT returns a row even when nothing matches, so an unknown order gives 0 and thus false,
    // while 3 waiting items give true. An order without receipts still leaves one joined row of
    // NULLs, which the department test drops. An item whose in_work is NULL does not count, since
    // NULL = 0 is not true.
    return ReaderQuery::value<bool>(
        QStringLiteral("SELECT COUNT(ri.uuid) AS count FROM `order` o"
                       " LEFT JOIN receipt r ON r.order_uuid = o.uuid"
                       " LEFT JOIN receipt_item ri ON ri.receipt_uuid = r.uuid"
                       " LEFT JOIN menu m ON m.id = ri.menu_id"
                       " WHERE (ri.deleted_at IS NULL"
                       "        OR (ri.warehouse_writeoff_reason_uuid IS NOT NULL"
                       "            AND ri.warehouse_writeoff_reason_uuid <> ''))"
                       " AND m.department_id IS NOT NULL"
                       " AND ri.in_work = 0"
                       " AND o.uuid = ?"),
        {ReaderQuery::text(m_uuid)}, QStringLiteral("count"), false,
        [](const QVariant& count) { return count.toInt() > 0; });
}

QFuture<QList<Receipt>> OrderLogic::receipts(const QString& type)
{
    // Joining `order` means that receipts whose order row is not stored are not returned.
    return ReaderQuery::list<Receipt>(QStringLiteral("SELECT r.* FROM receipt r"
                                                     " JOIN `order` o ON o.uuid = r.order_uuid"
                                                     " WHERE o.uuid = ? AND r.deleted_at IS NULL AND r.type = ?"),
                                      {ReaderQuery::text(m_uuid), ReaderQuery::text(type)});
}

QFuture<QList<ReceiptItem>> OrderLogic::items(const QString& type)
{
    // The order's receipts are found first, and the items of each are then
    // looked up by receipt in the store's lookup index of receipt_item (see
    // DBService::lookupIndexes); the items of one menu position below are
    // found in that index by receipt and menu position together.
    return ReaderQuery::list<ReceiptItem>(QStringLiteral("SELECT ri.* FROM receipt_item ri"
                                                         " WHERE ri.receipt_uuid IN (SELECT r.uuid FROM receipt r"
                                                         " JOIN `order` o ON o.uuid = r.order_uuid"
                                                         " WHERE o.uuid = ? AND r.type = ?)"
                                                         " AND ri.deleted_at IS NULL"),
                                          {ReaderQuery::text(m_uuid), ReaderQuery::text(type)});
}

QFuture<QList<ReceiptItem>> OrderLogic::items(const QString& type, int menuId, int recipeId)
{
    // The values are bound in placeholder order. With recipeId 0 the IFNULL matches items whose
    // recipe_id is NULL or 0; with 7 it matches only 7.
    return ReaderQuery::list<ReceiptItem>(QStringLiteral("SELECT ri.* FROM receipt_item ri"
                                                         " WHERE ri.receipt_uuid IN (SELECT r.uuid FROM receipt r"
                                                         " JOIN `order` o ON o.uuid = r.order_uuid"
                                                         " WHERE o.uuid = ? AND r.type = ?)"
                                                         " AND ri.deleted_at IS NULL AND ri.menu_id = ?"
                                                         " AND IFNULL(ri.recipe_id, 0) = ?"),
                                          {ReaderQuery::text(m_uuid), ReaderQuery::text(type), menuId, recipeId});
}

QFuture<QList<Keg>> OrderLogic::kegs()
{
    // A keg with three actions on live items appears three times. There is no ORDER BY, so entries
    // must not be paired by position with those of kegActions().
    return ReaderQuery::list<Keg>(QStringLiteral("SELECT k.* FROM keg k"
                                                 " JOIN keg_action ka ON ka.keg_uuid = k.uuid"
                                                 " JOIN receipt_item ri ON ri.uuid = ka.receipt_item_uuid"
                                                 " JOIN receipt r ON r.uuid = ri.receipt_uuid"
                                                 " JOIN `order` o ON o.uuid = r.order_uuid"
                                                 " WHERE o.uuid = ? AND ri.deleted_at IS NULL"),
                                  {ReaderQuery::text(m_uuid)});
}

QFuture<QList<KegAction>> OrderLogic::kegActions()
{
    // The keg table is not joined, so an action whose keg row is missing is listed here but has no
    // entry in kegs().
    return ReaderQuery::list<KegAction>(QStringLiteral("SELECT ka.* FROM keg_action ka"
                                                       " JOIN receipt_item ri ON ri.uuid = ka.receipt_item_uuid"
                                                       " JOIN receipt r ON r.uuid = ri.receipt_uuid"
                                                       " JOIN `order` o ON o.uuid = r.order_uuid"
                                                       " WHERE o.uuid = ? AND ri.deleted_at IS NULL"),
                                        {ReaderQuery::text(m_uuid)});
}

QFuture<QList<ReceiptItemRecipeChange>> OrderLogic::receiptItemRecipeChange()
{
    // Filters on the receipt's order_uuid directly, so unlike items() it needs no stored order
    // row; receipts of every type count, deleted ones too.
    return ReaderQuery::list<ReceiptItemRecipeChange>(
        QStringLiteral("SELECT rc.* FROM receipt_item_recipe_change rc"
                       " JOIN receipt_item ri ON ri.uuid = rc.receipt_item_uuid"
                       " JOIN receipt r ON r.uuid = ri.receipt_uuid"
                       " WHERE rc.deleted_at IS NULL AND ri.deleted_at IS NULL AND r.order_uuid = ?"),
        {ReaderQuery::text(m_uuid)});
}

QFuture<TableBooking> OrderLogic::tableBooking()
{
    // A deletion mark of '' counts as live here, just as NULL does.
    return ReaderQuery::one<TableBooking>(
        QStringLiteral("SELECT * FROM table_booking WHERE order_uuid = ? AND (deleted_at IS NULL OR deleted_at = '')"),
        {ReaderQuery::text(m_uuid)});
}
