/*
 * Loads the kitchen items of one department and serves them by role. The constructor registers the
 * triggers and starts the first load; templateUpdate then picks the grouped or the plain statement
 * from the terminal settings and passes it to runQuery, with readRows turning the result into
 * rows. Both statements must deliver the same column names and take the same two bound values in
 * the same order, because readRows and templateUpdate do not distinguish between them. data()
 * consults the terminal settings again to choose which quantity to show.
 */
#include "pages/departamentpage/models/sqldeparmentitemsmodel.h"

#include "pages/resultcolumns.h"
#include "repos/kitchengrouping.h"
#include "utils/logmessage.h"

namespace {

// The department's items listed in the kitchen, of orders that are neither
// deleted nor given; grouped by the kitchen's rule (KitchenGrouping).
QString groupedSql()
{
    // Built once and reused; %1 stays in the text for statement() to fill. The column list has no
    // group_quantity, although readRows asks for it, so groupedRows has to supply that column.
    static const QString sql = KitchenGrouping::groupedRows(
        QStringLiteral("ri.uuid, ri.status, ri.quantity, ri.created_at, IFNULL(ri.deleted_at, 0) <> 0 AS is_item_deleted,"
                       " m.name, m.measurement, m.department_id, d.color, o.is_paid, recipe.name AS recipe_name, ri.comment"),
        QStringLiteral(" LEFT JOIN `order` o ON r.order_uuid = o.uuid"
                       " LEFT JOIN department d ON m.department_id = d.id"
                       " LEFT JOIN recipe ON recipe.id = ri.recipe_id"),
        QStringLiteral("r.shift_uuid = ? AND o.status IS NOT 'given' AND o.deleted_at IS NULL"
                       " AND m.department_id = ?%1"));
    return sql;
}

QString plainSql()
{
    // The quantity is selected a second time as group_quantity so that readRows finds the same
    // names as in the grouped result. IS NOT 'given' also holds for a NULL status, which <> would
    // reject. The test on d.id drops items whose menu entry has no existing department.
    static const QString sql =
        QStringLiteral("SELECT ri.uuid, ri.deleted_at IS NOT NULL AS is_item_deleted, ri.quantity, m.name,"
                       " m.department_id, m.measurement, ri.quantity AS group_quantity, ri.status, ri.created_at,"
                       " o.is_paid, d.color, recipe.name AS recipe_name, ri.comment"
                       " FROM receipt_item ri"
                       " LEFT JOIN menu m ON ri.menu_id = m.id"
                       " LEFT JOIN receipt r ON ri.receipt_uuid = r.uuid"
                       " LEFT JOIN `order` o ON r.order_uuid = o.uuid"
                       " LEFT JOIN department d ON m.department_id = d.id"
                       " LEFT JOIN recipe ON recipe.id = ri.recipe_id"
                       " WHERE d.id IS NOT NULL AND ri.in_work = 1 AND o.deleted_at IS NULL AND r.shift_uuid = ?"
                       " AND m.department_id = ?%1 AND o.status IS NOT 'given' AND ri.return_uuid IS NULL"
                       " ORDER BY ")
        + KitchenGrouping::order();
    return sql;
}

// Stands in for %1 in either statement. It also excludes items without an order, since their
// is_paid is NULL.
const char* const PaidFilter = " AND o.is_paid = 1";

// Indexes into the name list in readRows, not positions in the SELECT: Name is 1 here, while the
// plain statement selects m.name fourth. A new column needs an entry at the same place in both
// lists.
enum Column { Uuid, Name, Status, DepartmentId, IsPaid, Quantity, Color, CreatedAt, Measurement, GroupQuantity,
              RecipeName, IsItemDeleted, Comment };

QList<DepartmentReceiptItemRow> readRows(QSqlQuery& query)
{
    LogCallTracer trace(vl::fileName(__FILE__), "operator()", __LINE__);
    const ResultColumns columns(query, {"uuid", "name", "status", "department_id", "is_paid", "quantity",
                                        "color", "created_at", "measurement", "group_quantity", "recipe_name",
                                        "is_item_deleted", "comment"});
    QList<DepartmentReceiptItemRow> rows;
    while (query.next()) {
        DepartmentReceiptItemRow row;
        row.uuid = columns.text(query, Uuid);
        row.name = columns.text(query, Name);
        row.status = columns.text(query, Status);
        row.departmentId = columns.integer(query, DepartmentId);
        row.isPaid = columns.flag(query, IsPaid);
        row.quantity = columns.real(query, Quantity);
        row.color = columns.text(query, Color);
        row.createdAt = columns.int64(query, CreatedAt);
        row.measurement = columns.text(query, Measurement);
        row.groupQuantity = columns.real(query, GroupQuantity);
        row.recipeName = columns.text(query, RecipeName);
        row.isItemDeleted = columns.flag(query, IsItemDeleted);
        row.comment = columns.text(query, Comment);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

SqlDeparmentItemsModel::SqlDeparmentItemsModel(int departmentId, const AppEnv* env, QObject* parent)
    : AbstractViewModel({vl::fileName(__FILE__), 3}, parent), m_env(env), m_departmentId(departmentId)
{
    watchTables(env, TableSet{QStringLiteral("order"), QStringLiteral("receipt_item")});
    watchGeneralShift(env);
    watchTerminalConfig(env);
    // The model is enabled before its first load. When the page is hidden,
    // ChildModels::getOrCreate disables it only after this constructor has returned.
    enable();
    update();
}

QString SqlDeparmentItemsModel::statement(bool grouped, bool paidOnly)
{
    // The paid filter is literal text without a question mark, so the number of bound values is
    // the same with and without it.
    return (grouped ? groupedSql() : plainSql()).arg(paidOnly ? QLatin1String(PaidFilter) : QLatin1String());
}

void SqlDeparmentItemsModel::templateUpdate()
{
    VL_TRACE_CALL();
    const QString shiftUuid = m_env->generalShift.value().uuid;
    // No shift uuid, no query: the statement selects by r.shift_uuid.
    if (shiftUuid.isEmpty())
        return;
    const TermianlConfig terminal = m_env->terminalConfig.value();
    // The shift uuid comes before the department id, as in both statements. Showing unpaid orders
    // turns the paid filter off, hence the negation.
    runQuery(statement(terminal.is_group_receipt_item, !terminal.is_show_non_paid_orders),
             {shiftUuid, m_departmentId}, readRows);
}

QVariant SqlDeparmentItemsModel::data(const QModelIndex& index, int role) const
{
    // An index outside the current rows yields an invalid QVariant instead of reaching
    // m_rows.at(), which requires a valid position.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const DepartmentReceiptItemRow& row = m_rows.at(index.row());
    switch (role) {
    case UuidRole: return row.uuid;
    case MenuNameRole:
        // "Soup" with recipe "Large" becomes "Soup(Large)"; without a recipe the plain name is
        // shown. Both texts go into one arg call, so a "%2" inside a menu name is not replaced.
        return row.recipeName.isEmpty() ? row.name : QStringLiteral("%1(%2)").arg(row.name, row.recipeName);
    case StatusRole: return row.status;
    case DepartmentIdRole: return row.departmentId;
    case IsPaidRole: return row.isPaid;
    case DepartmentColorRole: return row.color;
    case QuantityRole:
        // In rows of the plain statement both fields are equal, so the choice matters just for
        // grouped rows, where groupQuantity holds the group's amount. The setting is read at the
        // time of the call, not taken from the load that produced the row.
        return m_env->terminalConfig.value().is_group_receipt_item ? row.groupQuantity : row.quantity;
    case CreatedAtRole: return row.createdAt;
    case MeasurementRole: return row.measurement;
    case IsItemDeletedRole: return row.isItemDeleted;
    case CommentRole: return row.comment;
    default: return {};
    }
}

QHash<int, QByteArray> SqlDeparmentItemsModel::roleNames() const
{
    // These names are what QML delegates bind to, so renaming one here breaks the bindings that
    // use it.
    return {
        {UuidRole, "uuidRole"},
        {MenuNameRole, "menuNameRole"},
        {StatusRole, "statusRole"},
        {DepartmentIdRole, "departmentIdRole"},
        {IsPaidRole, "isPaidRole"},
        {DepartmentColorRole, "departmentColorRole"},
        {QuantityRole, "quantityRole"},
        {CreatedAtRole, "createdAtRole"},
        {MeasurementRole, "measurementRole"},
        {IsItemDeletedRole, "isItemDeletedRole"},
        {CommentRole, "commentRole"},
    };
}
