/*
 * Loads the kitchen items of one order and gives each row a recipe change model on request. The
 * constructor starts the first load; templateUpdate chooses the statement and its department
 * filter from the terminal settings, and readRows converts the result. After a load rowsApplied
 * releases the children whose item uuid is no longer a row. Children are made in childFor, reached
 * through data() or recipeChangeModel, and are kept in m_children under the item uuid.
 */
#include "pages/orderspage/models/sqlorderitemsmodel.h"

#include "pages/receiptitemspage/models/sqlrecipechangemodel.h"
#include "pages/resultcolumns.h"
#include "pages/sqlfilters.h"
#include "repos/kitchengrouping.h"
#include "utils/logmessage.h"

#include <QSet>

namespace {

// The order's items listed in the kitchen, grouped by the kitchen's rule
// (KitchenGrouping).
QString groupedSql()
{
    // The text is built once, with %1 left for the department filter. groupedRows has to add
    // group_quantity, which readRows expects but this column list does not contain.
    static const QString sql = KitchenGrouping::groupedRows(
        QStringLiteral("ri.uuid, ri.quantity, ri.comment, ri.created_at, ri.status,"
                       " IFNULL(ri.deleted_at, 0) <> 0 AS is_item_deleted, m.name, m.measurement, d.color,"
                       " recipe.name AS recipe_name"),
        QStringLiteral(" LEFT JOIN department d ON m.department_id = d.id"
                       " LEFT JOIN recipe ON ri.recipe_id = recipe.id"),
        QStringLiteral("r.order_uuid = ?%1"));
    return sql;
}

QString plainSql()
{
    // Selects by order alone, so items of the order count whatever shift their receipt belongs to.
    // Menu and department are left joined: an item without a department stays listed, with a NULL
    // name or colour where the join found nothing.
    static const QString sql =
        QStringLiteral("SELECT ri.uuid, ri.deleted_at IS NOT NULL AS is_item_deleted, ri.quantity, ri.comment,"
                       " ri.quantity AS group_quantity, ri.created_at, ri.status, m.name, m.measurement, d.color,"
                       " recipe.name AS recipe_name"
                       " FROM receipt_item ri"
                       " JOIN receipt r ON ri.receipt_uuid = r.uuid"
                       " LEFT JOIN menu m ON ri.menu_id = m.id"
                       " LEFT JOIN department d ON m.department_id = d.id"
                       " LEFT JOIN recipe ON ri.recipe_id = recipe.id"
                       " WHERE ri.in_work = 1 AND r.order_uuid = ?%1 AND ri.return_uuid IS NULL ORDER BY ")
        + KitchenGrouping::order();
    return sql;
}

// Indexes into the name list in readRows, where the order must match. The SELECT order is free: it
// differs between the two statements.
enum Column { Uuid, Quantity, GroupQuantity, CreatedAt, Name, Color, Status, Measurement, RecipeName, Comment,
              IsItemDeleted };

QList<SqlOrderItem> readRows(QSqlQuery& query)
{
    const ResultColumns columns(query, {"uuid", "quantity", "group_quantity", "created_at", "name", "color",
                                        "status", "measurement", "recipe_name", "comment", "is_item_deleted"});
    QList<SqlOrderItem> rows;
    while (query.next()) {
        SqlOrderItem row;
        row.uuid = columns.text(query, Uuid);
        row.quantity = columns.real(query, Quantity);
        row.groupQuantity = columns.real(query, GroupQuantity);
        row.createdAt = columns.int64(query, CreatedAt);
        row.name = columns.text(query, Name);
        row.color = columns.text(query, Color);
        row.status = columns.text(query, Status);
        row.measurement = columns.text(query, Measurement);
        row.recipeName = columns.text(query, RecipeName);
        row.comment = columns.text(query, Comment);
        row.isItemDeleted = columns.flag(query, IsItemDeleted);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

SqlOrderItemsModel::SqlOrderItemsModel(const AppEnv* env, const QString& orderUuid, QObject* parent)
    : AbstractViewModel({vl::fileName(__FILE__), 2}, parent), m_env(env), m_orderUuid(orderUuid)
{
    watchTables(env, TableSet{QStringLiteral("order"), QStringLiteral("receipt_item")});
    watchTerminalConfig(env);
    // Enabled before the first load; an owner whose page is hidden can pause the model after
    // construction.
    enable();
    update();
}

QString SqlOrderItemsModel::statement(bool grouped, qsizetype departmentCount)
{
    // Without departments the filter is left out. With one, items that have no department
    // disappear too, because NULL IN (...) is not true.
    const QString departments = departmentCount > 0
        ? QStringLiteral(" AND d.id IN (%1)").arg(SqlFilters::placeholders(departmentCount))
        : QString();
    return (grouped ? groupedSql() : plainSql()).arg(departments);
}

void SqlOrderItemsModel::templateUpdate()
{
    const TermianlConfig terminal = m_env->terminalConfig.value();
    const QList<int> departments = SqlFilters::departmentIds(terminal.departments);
    // The order uuid is bound first because its question mark precedes the department list in both
    // statements. Two departments therefore need three values.
    QVariantList values{m_orderUuid};
    SqlFilters::appendIds(values, departments);
    runQuery(statement(terminal.is_group_receipt_item, departments.size()), values, readRows);
}

void SqlOrderItemsModel::rowsApplied()
{
    // A grouped row carries the uuid of one of its items. If a reload picks another item for the
    // group, the old child is released and the next request makes one under the new uuid.
    QSet<QString> kept;
    for (const SqlOrderItem& row : std::as_const(m_rows))
        kept.insert(row.uuid);
    m_children.retain(kept, childReleaseDelay());
}

// Does not check that the uuid is listed; both callers take it from a current row. getOrCreate
// also restarts a reused child whose last load failed.
SqlRecipeChangeModel* SqlOrderItemsModel::childFor(const QString& itemUuid)
{
    const int delay = childReleaseDelay();
    return m_children.getOrCreate(itemUuid, [this, itemUuid, delay] {
        auto* model = new SqlRecipeChangeModel(itemUuid, m_env, this);
        model->setChildReleaseDelay(delay);
        return model;
    });
}

SqlRecipeChangeModel* SqlOrderItemsModel::recipeChangeModel(const QString& itemUuid)
{
    // An unlisted uuid gets nullptr, so no child is made for an item that has no row.
    for (const SqlOrderItem& row : std::as_const(m_rows)) {
        if (row.uuid == itemUuid)
            return childFor(itemUuid);
    }
    return nullptr;
}

QString SqlOrderItemsModel::status(int row)
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    return m_rows.at(row).status;
}

// The state also applies to children made later, which getOrCreate pauses while the page is
// hidden.
void SqlOrderItemsModel::enableChildModels()
{
    m_children.setEnabled(true);
}

void SqlOrderItemsModel::disableChildModels()
{
    m_children.setEnabled(false);
}

QVariant SqlOrderItemsModel::data(const QModelIndex& index, int role) const
{
    // Keeps a stale or invalid index away from m_rows.at(); the result is then an invalid
    // QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const SqlOrderItem& row = m_rows.at(index.row());
    switch (role) {
    case UuidRole: return row.uuid;
    case QuantityRole:
        // Plain rows hold the same value in both fields. Grouped rows differ: three like items of
        // quantity 1 summed into one row show 3 while grouping is on.
        return m_env->terminalConfig.value().is_group_receipt_item ? row.groupQuantity : row.quantity;
    case CreatedAtRole: return row.createdAt;
    case MenuNameRole:
        // The recipe name is added in brackets, so "Tea" with recipe "Mint" reads "Tea(Mint)".
        return row.recipeName.isEmpty() ? row.name : QStringLiteral("%1(%2)").arg(row.name, row.recipeName);
    case DepartmentColorRole: return row.color;
    case StatusRole: return row.status;
    case MeasurementRole: return row.measurement;
    case CommentRole: return row.comment;
    // Reading this role is not passive: it makes the child on first use and may repeat a failed
    // load, which is why const is cast away.
    case RecipeChangeModelRole:
        return QVariant::fromValue(const_cast<SqlOrderItemsModel*>(this)->childFor(row.uuid));
    case IsItemDeletedRole: return row.isItemDeleted;
    default: return {};
    }
}

QHash<int, QByteArray> SqlOrderItemsModel::roleNames() const
{
    return {
        {UuidRole, "uuidRole"},
        {QuantityRole, "quantityRole"},
        {CreatedAtRole, "createdAtRole"},
        {MenuNameRole, "menuNameRole"},
        {DepartmentColorRole, "departmentColorRole"},
        {StatusRole, "statusRole"},
        {MeasurementRole, "measurementRole"},
        {CommentRole, "commentRole"},
        {RecipeChangeModelRole, "recipeChangeModelRole"},
        {IsItemDeletedRole, "isItemDeletedRole"},
    };
}
