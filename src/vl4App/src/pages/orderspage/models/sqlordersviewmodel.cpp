/*
 * Lists the orders of the current general shift, each with its item counts and a child list of its
 * items. A reload starts in templateUpdate(), which builds the SQL text and the values bound to
 * it, goes through runQuery() and readRows() into m_rows, and ends in rowsApplied(), which trims
 * the child lists to the orders still present. data() answers from m_rows and makes item lists on
 * demand through childFor(), which keeps them in m_children by order uuid. The placeholders of
 * statement() and the values of templateUpdate() must agree in count and order.
 */
#include "pages/orderspage/models/sqlordersviewmodel.h"

#include "pages/orderspage/models/sqlorderitemsmodel.h"
#include "pages/resultcolumns.h"
#include "pages/sqlfilters.h"
#include "utils/logmessage.h"

#include <QSet>

namespace {

// Orders of the shift that are not deleted and not handed out ("given"; an
// order without a status stays), that have items in work that are not
// returns, with their counts of items that are not deleted and of those that
// are ready.
const char* const OrdersSql =
    "SELECT o.uuid, o.number, o.created_at, o.status, o.comment, t.name AS table_name,"
    " h.name AS hall_name, u.firstname AS user_firstname, u.lastname AS user_lastname,"
    " COUNT(CASE WHEN ri.deleted_at IS NULL THEN ri.uuid ELSE NULL END) AS ri_count,"
    " SUM(CASE WHEN ri.status = 'ready' AND ri.deleted_at IS NULL THEN 1 ELSE 0 END) AS ri_ready_count"
    " FROM `order` o"
    " JOIN receipt r ON r.order_uuid = o.uuid"
    " JOIN receipt_item ri ON ri.receipt_uuid = r.uuid"
    " LEFT JOIN `table` t ON o.table_uuid = t.uuid"
    " LEFT JOIN hall h ON t.hall_uuid = h.uuid"
    " LEFT JOIN user_general u ON o.created_by = u.id"
    " WHERE ri.in_work = 1 AND ri.return_uuid IS NULL AND o.deleted_at IS NULL AND o.shift_uuid = ?"
    " AND o.status IS NOT 'given'%1"
    " GROUP BY o.uuid%2"
    " ORDER BY o.created_at, o.uuid";

// Replaces %1 in OrdersSql and so belongs to WHERE: unpaid orders are dropped before the rows are
// grouped. The leading space separates it from the literal in front of the marker.
const char* const PaidFilter = " AND o.is_paid = 1";

// Only orders with at least one item in work (deleted or not) of the
// terminal's departments.
const char* const DepartmentFilter =
    " HAVING EXISTS (SELECT 1 FROM receipt_item ri2"
    " JOIN receipt r2 ON ri2.receipt_uuid = r2.uuid"
    " JOIN menu m2 ON ri2.menu_id = m2.id"
    " JOIN department d2 ON m2.department_id = d2.id"
    " WHERE r2.order_uuid = o.uuid AND ri2.in_work = 1 AND d2.id IN (%1))";

// Each value is the position of a name in the list that readRows() gives to ResultColumns, so the
// two must change together. The order of the SELECT is a different one: status comes fourth there,
// while Status is 7 here.
enum Column { Uuid, Number, CreatedAt, TableName, HallName, UserFirstname, UserLastname, Status, Comment,
              ItemCount, ReadyItemCount };

QList<SqlOrder> readRows(QSqlQuery& query)
{
    const ResultColumns columns(query, {"uuid", "number", "created_at", "table_name", "hall_name",
                                        "user_firstname", "user_lastname", "status", "comment", "ri_count",
                                        "ri_ready_count"});
    QList<SqlOrder> rows;
    while (query.next()) {
        SqlOrder row;
        row.uuid = columns.text(query, Uuid);
        row.number = columns.integer(query, Number);
        row.createdAt = columns.int64(query, CreatedAt);
        row.tableName = columns.text(query, TableName);
        row.hallName = columns.text(query, HallName);
        row.userFirstname = columns.text(query, UserFirstname);
        row.userLastname = columns.text(query, UserLastname);
        row.status = columns.text(query, Status);
        row.comment = columns.text(query, Comment);
        row.itemCount = columns.integer(query, ItemCount);
        row.readyItemCount = columns.integer(query, ReadyItemCount);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

SqlOrdersViewModel::SqlOrdersViewModel(const AppEnv* env, QObject* parent)
    : AbstractViewModel({vl::fileName(__FILE__), 2}, parent), m_env(env)
{
    watchTables(env, TableSet{QStringLiteral("order"), QStringLiteral("receipt_item")});
    // The shift and the terminal configuration are both inputs of templateUpdate(): the first
    // supplies a bound value, the second decides which filters the SQL text contains.
    watchGeneralShift(env);
    watchTerminalConfig(env);
}

// Takes just the number of departments, since the ids themselves are bound later. With (true, 2)
// the text gets the paid filter and a HAVING with two placeholders; with (false, 0) both markers
// become empty and neither filter applies.
QString SqlOrdersViewModel::statement(bool paidOnly, qsizetype departmentCount)
{
    // With no departments the whole condition is left out, which lists the orders of every
    // department. An IN list without ids could not match any order.
    const QString departments = departmentCount > 0
        ? QString::fromLatin1(DepartmentFilter).arg(SqlFilters::placeholders(departmentCount))
        : QString();
    // A single arg() call fills both markers in one pass, so the inserted texts are not searched
    // for markers themselves.
    return QString::fromLatin1(OrdersSql).arg(paidOnly ? QLatin1String(PaidFilter) : QLatin1String(), departments);
}

void SqlOrdersViewModel::templateUpdate()
{
    const QString shiftUuid = m_env->generalShift.value().uuid;
    if (shiftUuid.isEmpty())
        return;
    // Taken once, so that the department ids and the paid flag of one query come from the same
    // configuration.
    const TermianlConfig terminal = m_env->terminalConfig.value();
    const QList<int> departments = SqlFilters::departmentIds(terminal.departments);
    // The values follow the placeholders from left to right: the shift stands in WHERE, the
    // departments in the later HAVING. For departments 3 and 7 the list is the shift uuid, 3, 7.
    QVariantList values{shiftUuid};
    SqlFilters::appendIds(values, departments);
    runQuery(statement(!terminal.is_show_non_paid_orders, departments.size()), values, readRows);
}

// Collects the uuids of the rows now listed, so that item lists of orders that stay survive a
// reload and those of orders that left can be let go after the release delay.
void SqlOrdersViewModel::rowsApplied()
{
    QSet<QString> kept;
    for (const SqlOrder& row : std::as_const(m_rows))
        kept.insert(row.uuid);
    m_children.retain(kept, childReleaseDelay());
}

// Does not check that the order is listed, so callers have to: itemModel() searches the rows
// first, and data() takes the uuid from a row.
SqlOrderItemsModel* SqlOrdersViewModel::childFor(const QString& orderUuid)
{
    const int delay = childReleaseDelay();
    return m_children.getOrCreate(orderUuid, [this, orderUuid, delay] {
        auto* model = new SqlOrderItemsModel(m_env, orderUuid, this);
        model->setChildReleaseDelay(delay);
        return model;
    });
}

SqlOrderItemsModel* SqlOrdersViewModel::itemModel(const QString& orderUuid)
{
    for (const SqlOrder& row : std::as_const(m_rows)) {
        if (row.uuid == orderUuid)
            return childFor(orderUuid);
    }
    return nullptr;
}

// The position in m_rows is also the model row, because data() indexes the same list. It holds
// until the rows next change.
int SqlOrdersViewModel::indexByUuid(const QString& orderUuid) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).uuid == orderUuid)
            return int(row);
    }
    return -1;
}

void SqlOrdersViewModel::enableChildModels()
{
    m_children.setEnabled(true);
}

void SqlOrdersViewModel::disableChildModels()
{
    m_children.setEnabled(false);
}

QVariant SqlOrdersViewModel::data(const QModelIndex& index, int role) const
{
    // Also rejects an index that lies beyond the present rows, so at() below stays in range.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const SqlOrder& row = m_rows.at(index.row());
    switch (role) {
    case UuidRole: return row.uuid;
    case NumberRole: return row.number;
    case OpenDateRole: return row.createdAt;
    case TableNameRole: return row.tableName;
    case HallNameRole: return row.hallName;
    case UserFirstNameRole: return row.userFirstname;
    case UserLastNameRole: return row.userLastname;
    case StatusNameRole: return row.status;
    case ItemCountRole: return row.itemCount;
    case ItemCountReadyRole: return row.readyItemCount;
    // Both counts leave out deleted items. Three items with two ready give false, three with three
    // give true; an order whose items in work are all deleted has 0 and 0 and gives true as well.
    case CanFinishRole: return row.itemCount == row.readyItemCount;
    // Reading this role can create the item list and thus change m_children, hence the const_cast
    // in a const method.
    case ItemModelRole:
        return QVariant::fromValue(const_cast<SqlOrdersViewModel*>(this)->childFor(row.uuid));
    case CommentRole: return row.comment;
    default: return {};
    }
}

// QML delegates refer to these names as text, so a renamed entry breaks them without a compile
// error.
QHash<int, QByteArray> SqlOrdersViewModel::roleNames() const
{
    return {
        {UuidRole, "uuidRole"},
        {NumberRole, "numberRole"},
        {OpenDateRole, "openDateRole"},
        {TableNameRole, "tableNameRole"},
        {HallNameRole, "hallNameRole"},
        {UserFirstNameRole, "userFirstNameRole"},
        {UserLastNameRole, "userLastNameRole"},
        {StatusNameRole, "statusNameRole"},
        {ItemCountRole, "itemCountRole"},
        {ItemCountReadyRole, "itemCountReadyRole"},
        {CanFinishRole, "canFinishRole"},
        {ItemModelRole, "itemModelRole"},
        {CommentRole, "commentRole"},
    };
}
