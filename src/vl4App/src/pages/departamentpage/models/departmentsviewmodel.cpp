/*
 * Loads the department rows with their item counts and hands out a filtered item list per
 * department. templateUpdate builds the statement from the shift and the terminal settings and
 * gives it to runQuery with readRows as the reader; rowsApplied then prunes the lists of
 * departments that have left m_rows. Two tables keyed by department id belong together: m_items
 * holds the loading list and m_filtered the proxy over it. getOrCreateItemModel fills both and
 * clearUnusedModels prunes both by the same ids, so they must change together.
 */
#include "pages/departamentpage/models/departmentsviewmodel.h"

#include "pages/departamentpage/models/filtereddepartmentitemviewmodel.h"
#include "pages/departamentpage/models/sqldeparmentitemsmodel.h"
#include "pages/resultcolumns.h"
#include "pages/sqlfilters.h"
#include "utils/logmessage.h"

#include <QSet>

namespace {

// Per department (all of them, or those of the terminal), in order of
// creation: the items of the open shift that are in work and not returned,
// of orders that are neither deleted nor given (and paid, unless unpaid
// orders are shown), counted by status. The items are counted per department
// first, so every item is visited once.
const char* const CountsSql =
    "SELECT d.id, d.name, d.color,"
    " IFNULL(c.pending, 0) AS ri_pending_count,"
    " IFNULL(c.preparing, 0) AS ri_prepare_count,"
    " IFNULL(c.ready, 0) AS ri_ready_count"
    " FROM department d"
    " LEFT JOIN ("
    "   SELECT m.department_id AS department_id,"
    "   SUM(ri.status = 'pending') AS pending,"
    "   SUM(ri.status = 'preparing') AS preparing,"
    "   SUM(ri.status = 'ready') AS ready"
    "   FROM receipt_item ri"
    "   JOIN receipt r ON r.uuid = ri.receipt_uuid"
    "   LEFT JOIN `order` o ON o.uuid = r.order_uuid"
    "   JOIN menu m ON m.id = ri.menu_id"
    "   WHERE ri.in_work = 1 AND r.shift_uuid = ? AND o.deleted_at IS NULL AND ri.return_uuid IS NULL"
    "   AND o.status IS NOT 'given'%1"
    "   GROUP BY m.department_id"
    " ) c ON c.department_id = d.id"
    "%2"
    " ORDER BY d.created_at, d.id";

// Fills %1 in the subquery. An item whose receipt has no order gets NULL in the o columns and
// passes the other order conditions, but NULL = 1 is not true, so this filter drops it.
const char* const PaidFilter = " AND o.is_paid = 1";

// Indexes into the name list in readRows, so both must keep the same order: Pending is 3 and
// stands for the fourth name, ri_pending_count.
enum Column { Id, Name, Color, Pending, Prepare, Ready };

QList<DepartmentRow> readRows(QSqlQuery& query)
{
    const ResultColumns columns(query, {"id", "name", "color", "ri_pending_count", "ri_prepare_count",
                                        "ri_ready_count"});
    QList<DepartmentRow> rows;
    while (query.next()) {
        DepartmentRow row;
        row.id = columns.integer(query, Id);
        row.name = columns.text(query, Name);
        row.color = columns.text(query, Color);
        row.pendingCount = columns.integer(query, Pending);
        row.prepareCount = columns.integer(query, Prepare);
        row.readyCount = columns.integer(query, Ready);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

DepartmentsViewModel::DepartmentsViewModel(const AppEnv* env, QObject* parent)
    : AbstractViewModel({vl::fileName(__FILE__), 2}, parent), m_env(env)
{
    watchTables(env, TableSet{QStringLiteral("order"), QStringLiteral("receipt_item")});
    watchGeneralShift(env);
    watchTerminalConfig(env);
    // The department table is not among the watched tables above; its changes arrive through the
    // reset of this shared model.
    connect(&env->departmentModel, &QAbstractItemModel::modelReset, this, &ViewModelBase::update);
}

QString DepartmentsViewModel::statement(bool paidOnly, qsizetype departmentCount)
{
    // Zero means no restriction: the WHERE is left out and all departments are listed, whereas an
    // empty IN list would match none.
    const QString departments = departmentCount > 0
        ? QStringLiteral(" WHERE d.id IN (%1)").arg(SqlFilters::placeholders(departmentCount))
        : QString();
    return QString::fromLatin1(CountsSql)
        .arg(paidOnly ? QLatin1String(PaidFilter) : QLatin1String(), departments);
}

void DepartmentsViewModel::templateUpdate()
{
    const QString shiftUuid = m_env->generalShift.value().uuid;
    // Without a shift uuid there is nothing to bind, so no query is started.
    if (shiftUuid.isEmpty())
        return;
    const TermianlConfig terminal = m_env->terminalConfig.value();
    const QList<int> departments = SqlFilters::departmentIds(terminal.departments);
    // Values follow the question marks in the text: the shift uuid in the subquery, then the ids
    // in the outer WHERE. Departments 2 and 5 give three values: shift, 2, 5.
    QVariantList values{shiftUuid};
    SqlFilters::appendIds(values, departments);
    runQuery(statement(!terminal.is_show_non_paid_orders, departments.size()), values, readRows);
}

void DepartmentsViewModel::rowsApplied()
{
    clearUnusedModels();
}

void DepartmentsViewModel::clearUnusedModels()
{
    // With rows 1 and 3 and lists made for 1, 2 and 3, just the pair of department 2 is dropped.
    QSet<int> kept;
    for (const DepartmentRow& row : std::as_const(m_rows))
        kept.insert(row.id);
    for (auto it = m_filtered.begin(); it != m_filtered.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        // The proxy leaves the table at once but is destroyed by the event loop, so code still
        // using it in the current event keeps a valid pointer. Its deletion is queued before
        // retain() releases its source below.
        it.value()->deleteLater();
        it = m_filtered.erase(it);
    }
    m_items.retain(kept, childReleaseDelay());
}

FilteredDepartmentItemViewModel* DepartmentsViewModel::getOrCreateItemModel(int departmentId)
{
    // An existing proxy bypasses ChildModels::getOrCreate, so the retry of a failed load is
    // repeated here. A busy list is left to finish its running load.
    if (FilteredDepartmentItemViewModel* filtered = m_filtered.value(departmentId, nullptr)) {
        SqlDeparmentItemsModel* items = m_items.find(departmentId);
        if (items && items->lastLoadFailed() && !items->isBusy())
            items->update(); // a failed load is tried again when the card asks anew
        return filtered;
    }
    const int delay = childReleaseDelay();
    // The lambda runs only when the id has no list yet. The new list starts loading in its own
    // constructor and takes over this model's release delay.
    SqlDeparmentItemsModel* items = m_items.getOrCreate(departmentId, [this, departmentId, delay] {
        auto* model = new SqlDeparmentItemsModel(departmentId, m_env, this);
        model->setChildReleaseDelay(delay);
        return model;
    });
    auto* filtered = new FilteredDepartmentItemViewModel(items, this);
    // A new proxy has an empty status and would match just items without a status until this call.
    filtered->filterByItemStatus(QStringLiteral("pending"));
    m_filtered.insert(departmentId, filtered);
    return filtered;
}

// The proxies need no switching because they follow their source. setEnabled also remembers the
// state for lists made later.
void DepartmentsViewModel::enableChildModels()
{
    m_items.setEnabled(true);
}

void DepartmentsViewModel::disableChildModels()
{
    m_items.setEnabled(false);
}

QVariant DepartmentsViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const DepartmentRow& row = m_rows.at(index.row());
    switch (role) {
    case IdRole: return row.id;
    case NameRole: return row.name;
    case ColorRole: return row.color;
    // Reading this role can create the list and its proxy and start a query, hence the cast away
    // from const.
    case ItemModelRole:
        // Made on first use by the card; the list keeps it while the department is listed.
        return QVariant::fromValue(const_cast<DepartmentsViewModel*>(this)->getOrCreateItemModel(row.id));
    case ItemPrepareCountRole: return row.prepareCount;
    case ItemPendingCountRole: return row.pendingCount;
    case ItemReadyCountRole: return row.readyCount;
    default: return {};
    }
}

QHash<int, QByteArray> DepartmentsViewModel::roleNames() const
{
    return {
        {IdRole, "idRole"},
        {NameRole, "nameRole"},
        {ColorRole, "colorRole"},
        {ItemModelRole, "itemModelRole"},
        {ItemPrepareCountRole, "itemPrepareCountRole"},
        {ItemPendingCountRole, "itemPendingCountRole"},
        {ItemReadyCountRole, "itemReadyCountRole"},
    };
}
