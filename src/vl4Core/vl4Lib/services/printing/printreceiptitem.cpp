/*
 * Reads receipt items and their recipe changes from the database for printing. The constructor
 * takes the item's own columns from a query row, but the changes are not in that row: init()
 * fetches them for one item, while changesOfOrder() fetches a whole order's in one statement, to
 * be handed out through setRecipeChanges(). Both go through readChanges(), which groups the rows
 * by item uuid. isGroupable() depends on the changes, so they have to be in place before it is
 * asked.
 */
#include "services/printing/printreceiptitem.h"

#include "api/asyncsqlquery.h"
#include "utils/runhereoronpool.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Printing {

namespace {

// A removed ingredient is named through the uuids kept on the change itself, any other through the
// recipe_change_to row. The LEFT JOINs keep a change whose names are not found; its names then
// read as empty strings.
const QString changesSelect = QStringLiteral(
    "SELECT ch.receipt_item_uuid AS item_uuid, ch.uuid AS uuid, ch.price AS price, ch.quantity AS quantity,"
    " ch.base_price AS base_price, ch.total AS total, ch.is_removed AS is_removed, rcg.type AS type,"
    " CASE WHEN ch.is_removed = 1 THEN nr.name ELSE nt.name END AS n_name,"
    " CASE WHEN ch.is_removed = 1 THEN rr.name ELSE rt.name END AS re_name"
    " FROM receipt_item_recipe_change ch"
    " LEFT JOIN recipe_change_to rct ON rct.id = ch.recipe_change_to_id"
    " LEFT JOIN recipe_change rcg ON rcg.id = rct.recipe_change_id"
    " LEFT JOIN nomenclature nr ON nr.uuid = ch.removed_nomenclature_uuid"
    " LEFT JOIN recipe rr ON rr.uuid = ch.removed_nomenclature_recipe_uuid"
    " LEFT JOIN nomenclature nt ON nt.id = rct.nomenclature_id"
    " LEFT JOIN recipe rt ON rt.id = rct.nomenclature_recipe_id");

QVariant column(const QSqlQuery& query, const char* name)
{
    const int at = query.record().indexOf(QLatin1String(name));
    return at < 0 ? QVariant() : query.value(at);
}

QHash<QString, QList<PrintReceiptItem::RecipeChange>> readChanges(const QString& where, const QString& value)
{
    // The where fragment is pasted straight after the FROM clause, so it may start with further
    // JOINs; it must hold exactly one placeholder, for value.
    QSqlQuery query = AsyncSQLQuery::execHere(changesSelect + where + QStringLiteral(" ORDER BY ch.rowid"), {value});
    QHash<QString, QList<PrintReceiptItem::RecipeChange>> changes;
    while (query.next()) {
        PrintReceiptItem::RecipeChange change;
        change.uuid = column(query, "uuid").toString();
        change.n_name = column(query, "n_name").toString();
        change.re_name = column(query, "re_name").toString();
        change.price = column(query, "price").toInt();
        change.base_price = column(query, "base_price").toInt();
        change.quantity = column(query, "quantity").toDouble();
        change.total = column(query, "total").toInt();
        change.type = column(query, "type").toString();
        change.is_removed = column(query, "is_removed").toBool();
        // Appending in rowid order keeps that order within each item's list; an item without
        // changes gets no key.
        changes[column(query, "item_uuid").toString()].append(change);
    }
    query.finish();
    return changes;
}


} // namespace

PrintReceiptItem::PrintReceiptItem(const QSqlQuery& row)
{
    ReceiptItem::fromQuery(row);
    m_menuName = column(row, "name").toString();
    m_recipeName = column(row, "recipe_name").toString();
    m_isBulk = column(row, "is_bulk").toBool();
    m_measurement = column(row, "measurement").toString();
    m_departmentId = column(row, "department_id").toInt();
    m_departmentName = column(row, "department_name").toString();
}

QFuture<void> PrintReceiptItem::init()
{
    // The task works on this, so the item must stay alive and in place until the future finishes.
    return vl::runHereOrOnPool([this] {
        m_changes = readChanges(QStringLiteral(" WHERE ch.receipt_item_uuid = ? AND ch.deleted_at IS NULL"), uuid)
                        .value(uuid);
    });
}

QHash<QString, QList<PrintReceiptItem::RecipeChange>> PrintReceiptItem::changesOfOrder(const QString& orderUuid)
{
    return readChanges(QStringLiteral(" JOIN receipt_item ri ON ri.uuid = ch.receipt_item_uuid"
                                      " JOIN receipt r ON r.uuid = ri.receipt_uuid"
                                      " WHERE r.order_uuid = ? AND ch.deleted_at IS NULL"),
                       orderUuid);
}

QString PrintReceiptItem::displayName() const
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside a menu name is
    // printed as it is.
    return QStringLiteral("%1 (%2)").arg(m_menuName, m_recipeName);
}

bool PrintReceiptItem::isGroupable() const
{
    // Before the changes are loaded the list is empty too, and an item that has some would pass as
    // groupable.
    return m_changes.isEmpty() && comment.isEmpty() && !m_isBulk;
}

} // namespace Printing
