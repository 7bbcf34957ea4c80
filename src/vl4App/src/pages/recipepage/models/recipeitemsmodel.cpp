/*
 * Lists the ingredients of one recipe with their quantities and loss percentages. The recipe id is
 * set at construction, which also starts the first load; templateUpdate() binds the id, readRows()
 * turns the result into rows, and data() serves them by role. The minimum and step quantities come
 * from the recipe itself, so they repeat in each row.
 */
#include "pages/recipepage/models/recipeitemsmodel.h"

#include "pages/resultcolumns.h"
#include "utils/logmessage.h"

namespace {

// The condition is on recipe_item, so a recipe without items yields no rows, despite the LEFT
// JOIN. An item whose nomenclature is missing does stay, with NULL as its name. The quantity,
// percentage and description columns that readRows() asks for by name arrive through ri.*, so they
// do not appear in this text.
const char* const ItemsSql =
    "SELECT n.name, ri.*, r.min_quantity_in, r.step_quantity_in FROM recipe r"
    " LEFT JOIN recipe_item ri ON ri.recipe_id = r.id"
    " LEFT JOIN nomenclature n ON ri.nomenclature_id = n.id"
    " WHERE ri.recipe_id = ?";

// Positions in the name list of readRows(). They are independent of the order in which the query
// returns its columns, which ri.* leaves to the table definition.
enum Column { Name, PrepareDescription, QuantityWriteoff, QuantityGross, QuantityNet, ColdPercent, HotPercent,
              Quantity, MinQuantityIn, StepQuantityIn };

QList<RecipeItemRow> readRows(QSqlQuery& query)
{
    LogCallTracer trace(vl::fileName(__FILE__), "operator()", __LINE__);
    const ResultColumns columns(query, {"name", "prepare_description", "quantity_writeoff", "quantity_gross",
                                        "quantity_net", "cold_percent", "hot_percent", "quantity",
                                        "min_quantity_in", "step_quantity_in"});
    QList<RecipeItemRow> rows;
    while (query.next()) {
        RecipeItemRow row;
        row.nomenclatureName = columns.text(query, Name);
        row.prepareDescription = columns.text(query, PrepareDescription);
        row.quantityWriteoff = columns.real(query, QuantityWriteoff);
        row.quantityGross = columns.real(query, QuantityGross);
        row.quantityNet = columns.real(query, QuantityNet);
        row.coldPercent = columns.real(query, ColdPercent);
        row.hotPercent = columns.real(query, HotPercent);
        row.quantity = columns.real(query, Quantity);
        row.minQuantityIn = columns.real(query, MinQuantityIn);
        row.stepQuantityIn = columns.real(query, StepQuantityIn);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

// For use without an environment. The other constructor does all the work, including the first
// load, and hands the null on to watchTables().
RecipeItemsModel::RecipeItemsModel(int recipeId, QObject* parent) : RecipeItemsModel(recipeId, nullptr, parent) {}

RecipeItemsModel::RecipeItemsModel(int recipeId, const AppEnv* env, QObject* parent)
    : RecipeListModel({vl::fileName(__FILE__), 2}, parent), m_recipeId(recipeId)
{
    // A recipe that is edited in the catalogue shows its new items.
    watchTables(env, TableSet{QStringLiteral("recipe"), QStringLiteral("recipe_item"),
                              QStringLiteral("nomenclature")});
    enable();
    // Comes last, when the id that templateUpdate() checks and binds is already set by the
    // initialiser list.
    update();
}

void RecipeItemsModel::templateUpdate()
{
    // An id of 0 stands for no recipe: no trigger runs a query then, and no rows are loaded.
    if (m_recipeId == 0)
        return;
    runQuery(QString::fromLatin1(ItemsSql), {m_recipeId}, readRows);
}

QVariant RecipeItemsModel::data(const QModelIndex& index, int role) const
{
    // An index past the present rows gives an empty value instead of reaching at().
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const RecipeItemRow& row = m_rows.at(index.row());
    switch (role) {
    case NomenclatureNameRole: return row.nomenclatureName;
    case PrepareDescriptionRole: return row.prepareDescription;
    case QuantityWriteoffRole: return row.quantityWriteoff;
    case QuantityGrossRole: return row.quantityGross;
    case QuantityNetRole: return row.quantityNet;
    case ColdPercentRole: return row.coldPercent;
    case HotPercentRole: return row.hotPercent;
    case QuantityRole: return row.quantity;
    // This value and the step below belong to the recipe, not to the ingredient, so any row of the
    // list can supply them.
    case MinQuantityInRole: return row.minQuantityIn;
    case StepQuantityInRole: return row.stepQuantityIn;
    default: return {};
    }
}

// QML looks the roles up by these strings, so they have to change together with the delegates that
// use them.
QHash<int, QByteArray> RecipeItemsModel::roleNames() const
{
    return {
        {NomenclatureNameRole, "nomenclatureNameRole"},
        {PrepareDescriptionRole, "prepareDescriptionRole"},
        {QuantityWriteoffRole, "quantityWriteoffRole"},
        {QuantityGrossRole, "quantityGrossRole"},
        {QuantityNetRole, "quantityNetRole"},
        {ColdPercentRole, "coldPercentRole"},
        {HotPercentRole, "hotPercentRole"},
        {QuantityRole, "quantityRole"},
        {MinQuantityInRole, "minQuantityInRole"},
        {StepQuantityInRole, "stepQuantityInRole"},
    };
}
