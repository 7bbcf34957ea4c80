/*
 * Holds the recipe changes of one receipt item, whose uuid is given at construction. The
 * constructor starts the first load, and each templateUpdate() runs the same query for that uuid.
 * readRows() leaves out incomplete changes, so data() needs to handle only a missing recipe name.
 */
#include "pages/receiptitemspage/models/sqlrecipechangemodel.h"

#include "pages/resultcolumns.h"
#include "utils/logmessage.h"

namespace {

// The names come from subqueries instead of joins, so a change whose nomenclature or recipe is not
// found still yields a row, with NULL as that name. readRows() then decides: without a
// nomenclature name the row is skipped, without a recipe name it stays.
const char* const ChangesSql =
    "SELECT ri.uuid, (SELECT name FROM nomenclature n WHERE rct.nomenclature_id = n.id) AS name,"
    " (SELECT name FROM recipe WHERE id = rct.nomenclature_recipe_id) AS recipe_name, rirc.quantity"
    " FROM receipt_item ri"
    " JOIN receipt_item_recipe_change rirc ON rirc.receipt_item_uuid = ri.uuid"
    " JOIN recipe_change_to rct ON rirc.recipe_change_to_id = rct.id"
    " WHERE ri.uuid = ? AND rirc.deleted_at IS NULL";

// Positions in the name list of readRows(); the two must be kept in step.
enum Column { Uuid, Name, RecipeName, Quantity };

QList<SqlRecipeChange> readRows(QSqlQuery& query)
{
    LogCallTracer trace(vl::fileName(__FILE__), "operator()", __LINE__);
    const ResultColumns columns(query, {"uuid", "name", "recipe_name", "quantity"});
    QList<SqlRecipeChange> rows;
    while (query.next()) {
        SqlRecipeChange row;
        row.uuid = columns.text(query, Uuid);
        row.name = columns.text(query, Name);
        // A change whose replacement has no nomenclature shows nothing.
        if (row.uuid.isEmpty() || row.name.isEmpty())
            continue;
        row.recipeName = columns.text(query, RecipeName);
        row.quantity = columns.real(query, Quantity);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

SqlRecipeChangeModel::SqlRecipeChangeModel(QString receiptItemUuid, const AppEnv* env, QObject* parent)
    : AbstractViewModel({vl::fileName(__FILE__), 2}, parent), m_receiptItemUuid(std::move(receiptItemUuid))
{
    watchTables(env, TableSet{QStringLiteral("receipt_item")});
    enable();
    // The initialiser list has already set the uuid that the load binds. A virtual call made while
    // this constructor runs reaches this class's templateUpdate(), not an override in a derived
    // class.
    update();
}

void SqlRecipeChangeModel::templateUpdate()
{
    VL_TRACE_CALL();
    runQuery(QString::fromLatin1(ChangesSql), {m_receiptItemUuid}, readRows);
}

QVariant SqlRecipeChangeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const SqlRecipeChange& row = m_rows.at(index.row());
    switch (role) {
    case ReceiptItemUuidRole: return row.uuid;
    case NameRole:
        // "Milk" with the recipe "Oat" reads "Milk (Oat)", and without a recipe just "Milk", with
        // no empty brackets.
        return row.recipeName.isEmpty() ? row.name : QStringLiteral("%1 (%2)").arg(row.name, row.recipeName);
    case QuantityRole: return row.quantity;
    default: return {};
    }
}

QHash<int, QByteArray> SqlRecipeChangeModel::roleNames() const
{
    return {
        {ReceiptItemUuidRole, "receiptItemUuidRole"},
        {NameRole, "nameRole"},
        {QuantityRole, "quantityRole"},
    };
}
