/*
 * Loads an order with everything the printed documents show about it and hands out narrowed
 * copies. load() runs two queries and then attaches the recipe changes, which are matched by item
 * uuid and so need the items in place first. The filters work only on the loaded list, without
 * touching the database, and leave the original unchanged.
 */
#include "services/printing/printorder.h"

#include "api/asyncsqlquery.h"
#include "exceptions/appexception.h"
#include "utils/runhereoronpool.h"

#include <QSqlQuery>

namespace Printing {

namespace {

// The outer joins keep the order's row when it has no table, client or user; the missing columns
// then read as empty strings or 0. The aliases keep equally named columns of the joined tables
// apart.
const QString orderSql = QStringLiteral(
    "SELECT o.*, t.name AS table_name, h.name AS hall_name, c.firstname AS client_firstname,"
    " c.lastname AS client_lastname, c.patronymic AS client_patronymic, c.bonus_balance AS bonus_balance,"
    " u.firstname AS user_firstname, u.lastname AS user_lastname, u.patronymic AS user_patronymic,"
    " u.role_description AS role_description, u.tip_code AS tip_code"
    " FROM `order` o"
    " LEFT JOIN `table` t ON t.uuid = o.table_uuid"
    " LEFT JOIN hall h ON h.uuid = t.hall_uuid"
    " LEFT JOIN client c ON c.uuid = o.client_uuid"
    " LEFT JOIN user_general u ON u.id = o.created_by"
    " WHERE o.uuid = ?");

// The inner join to receipt limits the items to this order, while the outer joins keep an item
// whose menu, department or recipe row does not exist. The rowid settles equal creation times, so
// the dishes print in the same order each time.
const QString itemsSql = QStringLiteral(
    "SELECT ri.*, m.name AS name, m.measurement AS measurement, m.is_bulk AS is_bulk,"
    " m.department_id AS department_id, d.name AS department_name, rc.name AS recipe_name"
    " FROM receipt_item ri"
    " JOIN receipt r ON r.uuid = ri.receipt_uuid"
    " LEFT JOIN menu m ON m.id = ri.menu_id"
    " LEFT JOIN department d ON d.id = m.department_id"
    " LEFT JOIN recipe rc ON rc.id = ri.recipe_id"
    " WHERE r.order_uuid = ? ORDER BY ri.created_at, ri.rowid");

} // namespace

QFuture<void> PrintOrder::init(const QString& orderUuid)
{
    return vl::runHereOrOnPool([this, orderUuid] { load(orderUuid); });
}

void PrintOrder::load(const QString& orderUuid)
{
    QSqlQuery query = AsyncSQLQuery::execHere(orderSql, {orderUuid});
    // Thrown before any field is assigned, so the object keeps its earlier content.
    if (!query.next())
        throw AppException();
    Order::fromQuery(query);
    m_tableName = query.value(QStringLiteral("table_name")).toString();
    m_hallName = query.value(QStringLiteral("hall_name")).toString();
    m_clientFirstname = query.value(QStringLiteral("client_firstname")).toString();
    m_clientLastname = query.value(QStringLiteral("client_lastname")).toString();
    m_clientPatronymic = query.value(QStringLiteral("client_patronymic")).toString();
    m_bonusBalance = query.value(QStringLiteral("bonus_balance")).toInt();
    m_userFirstname = query.value(QStringLiteral("user_firstname")).toString();
    m_userLastname = query.value(QStringLiteral("user_lastname")).toString();
    m_userPatronymic = query.value(QStringLiteral("user_patronymic")).toString();
    m_roleDescription = query.value(QStringLiteral("role_description")).toString();
    m_tipCode = query.value(QStringLiteral("tip_code")).toString();
    query.finish();

    query = AsyncSQLQuery::execHere(itemsSql, {orderUuid});
    // Clearing first lets the same object be loaded again without doubling its items.
    m_items.clear();
    while (query.next())
        m_items.append(PrintReceiptItem(query));
    query.finish();
    // The changes of the whole order are fetched in one call and dealt out by uuid; an item
    // without changes gets an empty list.
    const QHash<QString, QList<PrintReceiptItem::RecipeChange>> changes = PrintReceiptItem::changesOfOrder(orderUuid);
    for (PrintReceiptItem& item : m_items)
        item.setRecipeChanges(changes.value(item.uuid));
}

PrintOrder PrintOrder::filterByDepartment(int departmentId, bool cancelled) const
{
    PrintOrder copy = *this;
    copy.m_items.clear();
    for (const PrintReceiptItem& item : m_items) {
        // Items in work are left out of both kinds of ticket, whatever the cancelled flag says.
        if (item.in_work || item.departmentId() != departmentId)
            continue;
        // A deleted item without a write-off reason matches neither branch, so it appears on no
        // ticket.
        if (!cancelled && item.deleted_at == 0)
            copy.m_items.append(item);
        else if (cancelled && item.deleted_at != 0 && !item.warehouse_writeoff_reason_uuid.isEmpty())
            copy.m_items.append(item);
    }
    return copy;
}

PrintOrder PrintOrder::withItems(const QStringList& itemUuids) const
{
    PrintOrder copy = *this;
    copy.m_items.clear();
    for (const PrintReceiptItem& item : m_items) {
        // Walking the order's items rather than the uuids keeps their order and ignores repeated
        // or unknown uuids: asking for C, A, A from A, B, C gives A, C.
        if (itemUuids.contains(item.uuid))
            copy.m_items.append(item);
    }
    return copy;
}

QString PrintOrder::waiterName() const
{
    // Trimming removes the joining space when a name is missing: an empty last name leaves just
    // the first, and two empty names give an empty string.
    return QStringLiteral("%1 %2").arg(m_userFirstname, m_userLastname).trimmed();
}

} // namespace Printing
