/*
 * Lists the items of the general shift that are in the kitchen and not ready, one row per item or
 * merged into groups, as the terminal configuration says. templateUpdate() chooses between two SQL
 * texts that share their result names, markers and bound values, so a single readRows() serves
 * both. The rows end up in m_rows, from which data() answers, and rowsApplied() then trims the
 * child lists to the items still listed. Those recipe change lists are made on first request and
 * kept in m_children by item uuid.
 */
#include "pages/receiptitemspage/models/sqlreceiptitemsmodel.h"

#include "pages/receiptitemspage/models/sqlrecipechangemodel.h"
#include "pages/resultcolumns.h"
#include "pages/sqlfilters.h"
#include "repos/kitchengrouping.h"
#include "utils/logmessage.h"

#include <QSet>

namespace {

// Items of the shift that are listed in the kitchen and not ready, of orders
// that are neither deleted nor given; grouped by the kitchen's rule
// (KitchenGrouping), which splits rows by order too.
QString groupedSql()
{
    // Built once, on the first call. The %1 and %2 at the end of the condition stay in the stored
    // text; statement() fills them in a new string each time, since arg() leaves its source
    // unchanged.
    static const QString sql = KitchenGrouping::groupedRows(
        QStringLiteral("ri.uuid, ri.receipt_uuid, ri.menu_id, ri.created_at, ri.comment, ri.quantity, ri.status,"
                       " ri.recipe_id, IFNULL(ri.deleted_at, 0) <> 0 AS is_item_deleted, m.name, m.measurement,"
                       " m.image, m.icon, o.number AS order_number, o.created_at AS order_createdAt,"
                       " t.name AS table_name, h.name AS hall_name, u.firstname AS user_firstname,"
                       " u.lastname AS user_lastname, recipe.name AS recipe_name"),
        QStringLiteral(" LEFT JOIN `order` o ON r.order_uuid = o.uuid"
                       " LEFT JOIN department d ON m.department_id = d.id"
                       " LEFT JOIN `table` t ON o.table_uuid = t.uuid"
                       " LEFT JOIN hall h ON t.hall_uuid = h.uuid"
                       " LEFT JOIN user_general u ON o.created_by = u.id"
                       " LEFT JOIN recipe ON recipe.id = ri.recipe_id"),
        QStringLiteral("r.shift_uuid = ? AND o.deleted_at IS NULL AND o.status IS NOT 'given'"
                       " AND ri.status IS NOT 'ready'%1%2"));
    return sql;
}

// One row per item; group_quantity repeats quantity so that the result has the same names as the
// grouped one. The LEFT JOIN keeps an item whose receipt has no order: its order columns are NULL,
// which passes both "deleted_at IS NULL" and "status IS NOT 'given'".
QString plainSql()
{
    // The sort terms are appended before statement() calls arg(), so a marker such as %1 in them
    // would be replaced too. The text in front ends with ORDER BY, so order() has to supply the
    // bare terms.
    static const QString sql =
        QStringLiteral("SELECT ri.uuid, ri.deleted_at IS NOT NULL AS is_item_deleted, ri.receipt_uuid, ri.created_at,"
                       " ri.comment, ri.quantity, ri.quantity AS group_quantity, ri.status, ri.recipe_id,"
                       " recipe.name AS recipe_name, m.id AS menu_id, m.name, m.measurement, m.image, m.icon,"
                       " o.number AS order_number, o.created_at AS order_createdAt, t.name AS table_name,"
                       " h.name AS hall_name, u.firstname AS user_firstname, u.lastname AS user_lastname"
                       " FROM receipt_item ri"
                       " LEFT JOIN menu m ON ri.menu_id = m.id"
                       " LEFT JOIN department d ON m.department_id = d.id"
                       " JOIN receipt r ON ri.receipt_uuid = r.uuid"
                       " LEFT JOIN `order` o ON r.order_uuid = o.uuid"
                       " LEFT JOIN `table` t ON o.table_uuid = t.uuid"
                       " LEFT JOIN hall h ON t.hall_uuid = h.uuid"
                       " LEFT JOIN user_general u ON o.created_by = u.id"
                       " LEFT JOIN recipe ON recipe.id = ri.recipe_id"
                       " WHERE r.shift_uuid = ? AND ri.in_work = 1 AND ri.status IS NOT 'ready' AND o.deleted_at IS NULL"
                       " AND o.status IS NOT 'given'%1%2 AND ri.return_uuid IS NULL ORDER BY ")
        + KitchenGrouping::order();
    return sql;
}

// Also drops items without an order, as a comparison of NULL with 1 is not true.
const char* const PaidFilter = " AND o.is_paid = 1";

// Positions in the name list of readRows(), not in either SELECT. The two texts order their
// columns differently: menu_id is third in the grouped one and eleventh in the plain one, yet
// MenuId serves both. A new column needs an entry here, in that list and in both texts.
enum Column {
    Uuid, ReceiptUuid, MenuId, CreatedAt, OrderCreatedAt, Comment, Name, Image, Icon, RecipeName, OrderNumber,
    TableName, HallName, UserFirstname, UserLastname, Quantity, GroupQuantity, Measurement, Status, RecipeId,
    IsItemDeleted
};

QList<SqlReceiptItem> readRows(QSqlQuery& query)
{
    LogCallTracer trace(vl::fileName(__FILE__), "operator()", __LINE__);
    const ResultColumns columns(query, {"uuid", "receipt_uuid", "menu_id", "created_at", "order_createdAt",
                                        "comment", "name", "image", "icon", "recipe_name", "order_number",
                                        "table_name", "hall_name", "user_firstname", "user_lastname",
                                        "quantity", "group_quantity", "measurement", "status", "recipe_id",
                                        "is_item_deleted"});
    QList<SqlReceiptItem> rows;
    while (query.next()) {
        SqlReceiptItem row;
        row.uuid = columns.text(query, Uuid);
        row.receiptUuid = columns.text(query, ReceiptUuid);
        row.menuId = columns.integer(query, MenuId);
        row.createdAt = columns.int64(query, CreatedAt);
        row.orderCreatedAt = columns.int64(query, OrderCreatedAt);
        row.comment = columns.text(query, Comment);
        row.menuName = columns.text(query, Name);
        row.menuImage = columns.text(query, Image);
        row.menuIcon = columns.text(query, Icon);
        row.recipeName = columns.text(query, RecipeName);
        row.orderNumber = columns.integer(query, OrderNumber);
        row.tableName = columns.text(query, TableName);
        row.hallName = columns.text(query, HallName);
        row.userFirstname = columns.text(query, UserFirstname);
        row.userLastname = columns.text(query, UserLastname);
        row.quantity = columns.real(query, Quantity);
        row.groupQuantity = columns.real(query, GroupQuantity);
        row.measurement = columns.text(query, Measurement);
        row.status = columns.text(query, Status);
        // Just the presence of a recipe is kept, not its id; a recipe_id of 0 counts as none.
        row.hasRecipe = columns.integer(query, RecipeId) != 0;
        row.isItemDeleted = columns.flag(query, IsItemDeleted);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

SqlReceiptItemsModel::SqlReceiptItemsModel(const AppEnv* env, QObject* parent)
    : AbstractViewModel({vl::fileName(__FILE__), 2}, parent), m_env(env)
{
    // The receipt table matters as well, because the shift of an item is taken from its receipt.
    watchTables(env, TableSet{QStringLiteral("order"), QStringLiteral("receipt"), QStringLiteral("receipt_item")});
    watchGeneralShift(env);
    watchTerminalConfig(env);
}

// Both texts take the same two filters in the same order. With (false, true, 2) the plain text
// gets the paid filter and an IN list with two placeholders; with (true, false, 0) the grouped
// text gets neither. The department test applies to each item by itself, whereas
// SqlOrdersViewModel keeps a whole order when one of its items matches. Once departments are
// given, an item whose menu entry has no department is left out.
QString SqlReceiptItemsModel::statement(bool grouped, bool paidOnly, qsizetype departmentCount)
{
    const QString departments = departmentCount > 0
        ? QStringLiteral(" AND d.id IN (%1)").arg(SqlFilters::placeholders(departmentCount))
        : QString();
    return (grouped ? groupedSql() : plainSql()).arg(paidOnly ? QLatin1String(PaidFilter) : QLatin1String(), departments);
}

void SqlReceiptItemsModel::templateUpdate()
{
    VL_TRACE_CALL();
    const QString shiftUuid = m_env->generalShift.value().uuid;
    if (shiftUuid.isEmpty()) {
        // No open general shift: nothing of it can be listed.
        replaceRows({});
        return;
    }
    const TermianlConfig terminal = m_env->terminalConfig.value();
    const QList<int> departments = SqlFilters::departmentIds(terminal.departments);
    // The shift's placeholder precedes those of the departments in both texts. For departments 4
    // and 9 the list is the shift uuid, 4, 9.
    QVariantList values{shiftUuid};
    SqlFilters::appendIds(values, departments);
    // The configuration says whether unpaid orders are shown and statement() whether only paid
    // ones are, hence the negation. Grouping changes the text but not the values.
    runQuery(statement(terminal.is_group_receipt_item, !terminal.is_show_non_paid_orders, departments.size()),
             values, readRows);
}

// Keeps the recipe change lists of the items still listed across a reload and lets the others go
// after the release delay. In grouped mode a group adds just the one uuid that its row carries.
void SqlReceiptItemsModel::rowsApplied()
{
    QSet<QString> kept;
    kept.reserve(m_rows.size());
    for (const SqlReceiptItem& row : std::as_const(m_rows))
        kept.insert(row.uuid);
    m_children.retain(kept, childReleaseDelay());
}

// The factory runs only when the item has no list yet. The new model has this one as its QObject
// parent and starts its own load in its constructor, so a first request also causes a query.
SqlRecipeChangeModel* SqlReceiptItemsModel::childFor(const QString& itemUuid)
{
    const int delay = childReleaseDelay();
    return m_children.getOrCreate(itemUuid, [this, itemUuid, delay] {
        auto* model = new SqlRecipeChangeModel(itemUuid, m_env, this);
        model->setChildReleaseDelay(delay);
        return model;
    });
}

SqlRecipeChangeModel* SqlReceiptItemsModel::recipeChangeModel(const QString& itemUuid)
{
    for (const SqlReceiptItem& row : std::as_const(m_rows)) {
        // The search comes first because childFor() would make a list for any uuid it is given.
        if (row.uuid == itemUuid)
            return childFor(itemUuid);
    }
    return nullptr;
}

// Counts only rows that are not ready. With rows A, B (ready) and C, C gives 1 although it is at 2
// in m_rows, and B gives -1, because ready rows are skipped before the uuids are compared. Both
// statements already leave out ready items, so for rows loaded by them the result equals the model
// row.
int SqlReceiptItemsModel::indexByUuid(QString itemUuid)
{
    int position = 0;
    for (const SqlReceiptItem& row : std::as_const(m_rows)) {
        if (row.status == QLatin1String("ready"))
            continue;
        if (row.uuid == itemUuid)
            return position;
        ++position;
    }
    return -1;
}

// Switches only the recipe change lists; the item rows of this model are not touched here.
void SqlReceiptItemsModel::enableChildModels()
{
    m_children.setEnabled(true);
}

void SqlReceiptItemsModel::disableChildModels()
{
    m_children.setEnabled(false);
}

QVariant SqlReceiptItemsModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and those past the present rows before at() is used.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const SqlReceiptItem& row = m_rows.at(index.row());
    switch (role) {
    case UuidRole: return row.uuid;
    case CreatedAtRole: return row.createdAt;
    case OrderCreatedAtRole: return row.orderCreatedAt;
    case CommentRole: return row.comment;
    case MenuNameRole:
        // Both names go in with one arg() call, so a %2 inside a menu name is not mistaken for the
        // marker. "Latte" with the recipe "Oat" becomes "Latte(Oat)".
        return row.hasRecipe ? QStringLiteral("%1(%2)").arg(row.menuName, row.recipeName) : row.menuName;
    case MenuImageRole: return row.menuImage;
    case MenuIconRole: return row.menuIcon;
    case OrderNumberRole: return row.orderNumber;
    case TableNameRole: return row.tableName;
    case HallNameRole: return row.hallName;
    case UserFirstNameRole: return row.userFirstname;
    case UserLastNameRole: return row.userLastname;
    case QuantityRole:
        // Follows the configuration at the time of the read, not the one the rows were loaded
        // with. For plain rows the choice makes no difference, as both fields hold the same
        // number; a grouped row with quantity 1 and group quantity 3 shows 3.
        return m_env->terminalConfig.value().is_group_receipt_item ? row.groupQuantity : row.quantity;
    case StatusRole: return row.status;
    case IsHasRecipeRole: return row.hasRecipe;
    // A read of this role may add an entry to m_children, so a const method has to cast its
    // constness away.
    case RecipeChangeModelRole:
        // Made on first use by the item's cell; kept while the item is listed.
        return QVariant::fromValue(const_cast<SqlReceiptItemsModel*>(this)->childFor(row.uuid));
    case MeasurementRole: return row.measurement;
    case ReceiptUuidRole: return row.receiptUuid;
    case MenuIdRole: return row.menuId;
    case IsItemDeletedRole: return row.isItemDeleted;
    default: return {};
    }
}

// The strings are the names under which QML reaches the roles and must match its delegates
// exactly.
QHash<int, QByteArray> SqlReceiptItemsModel::roleNames() const
{
    return {
        {UuidRole, "uuidRole"},
        {CreatedAtRole, "createdAtRole"},
        {OrderCreatedAtRole, "orderCreatedAtRole"},
        {CommentRole, "commentRole"},
        {MenuNameRole, "menuNameRole"},
        {MenuImageRole, "menuImageRole"},
        {MenuIconRole, "menuIconRole"},
        {OrderNumberRole, "orderNumberRole"},
        {TableNameRole, "tableNameRole"},
        {HallNameRole, "hallNameRole"},
        {UserFirstNameRole, "userFirstNameRole"},
        {UserLastNameRole, "userLastNameRole"},
        {QuantityRole, "quantityRole"},
        {StatusRole, "statusRole"},
        {IsHasRecipeRole, "isHasRecipeRole"},
        {RecipeChangeModelRole, "recipeChangeModelRole"},
        {MeasurementRole, "measurementRole"},
        {ReceiptUuidRole, "receiptUuidRole"},
        {MenuIdRole, "menuIdRole"},
        {IsItemDeletedRole, "isItemDeletedRole"},
    };
}
