#include "repos/kitchengrouping.h"

QString KitchenGrouping::standsAlone()
{
    // The payment object's code is a text column: compared bare, it takes the
    // column's type (an item without a payment object gives NULL, not alone).
    // Recipe changes are looked up as well as flagged: a peer's item may carry
    // its change rows without the flag, and the cook must read them.
    return QStringLiteral("(IFNULL(m.is_bulk, 0) OR IFNULL(ri.is_recipe_change, 0)"
                          " OR EXISTS (SELECT 1 FROM receipt_item_recipe_change ch"
                          " WHERE ch.receipt_item_uuid = ri.uuid AND ch.deleted_at IS NULL)"
                          " OR kpo.system_code IN (31, 33)"
                          " OR IFNULL(n.sale_specification, 'simple') <> 'simple')");
}

QString KitchenGrouping::rowKey()
{
    // The comment is part of the key: a row shows one comment, and an item
    // whose note differs (an allergy, "без лука") must never hide behind
    // another's card. An empty comment and none are alike.
    return QStringLiteral("CASE WHEN %1 THEN ri.uuid ELSE ri.menu_id END, IFNULL(ri.recipe_id, 0), r.order_uuid,"
                          " IFNULL(ri.deleted_at, 0) <> 0, ri.status, IFNULL(ri.comment, '')")
        .arg(standsAlone());
}

QString KitchenGrouping::listed()
{
    return QStringLiteral("ri.in_work = 1 AND ri.return_uuid IS NULL AND r.type IS NOT 'return'");
}

QString KitchenGrouping::joins()
{
    return QStringLiteral(" LEFT JOIN menu m ON ri.menu_id = m.id"
                          " LEFT JOIN nomenclature n ON m.nomenclature_id = n.id"
                          " LEFT JOIN kkt_payment_object kpo ON m.kkt_payment_object_id = kpo.id");
}

QString KitchenGrouping::firstItemOfRow()
{
    // The creation time zero-padded to a fixed width, so that the texts sort
    // as the numbers do, followed by the uuid.
    return QStringLiteral("MIN(substr('00000000000000000000' || IFNULL(ri.created_at, 0), -20) || ri.uuid)");
}

QString KitchenGrouping::order()
{
    return QStringLiteral("ri.created_at, ri.uuid");
}

QString KitchenGrouping::groupedRows(const QString& columns, const QString& joins, const QString& where)
{
    return QStringLiteral("SELECT SUM(ri.quantity) AS group_quantity, ") + firstItemOfRow()
        + QStringLiteral(" AS first_item, ") + columns
        + QStringLiteral(" FROM receipt_item ri JOIN receipt r ON ri.receipt_uuid = r.uuid") + KitchenGrouping::joins()
        + joins + QStringLiteral(" WHERE ") + listed() + QStringLiteral(" AND ") + where + QStringLiteral(" GROUP BY ")
        + rowKey() + QStringLiteral(" ORDER BY ") + order();
}
