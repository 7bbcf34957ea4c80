/*
 * Fetches the ingredient lines of one receipt item with a single union query and hands out, per
 * line, a child model with the items of that line's recipe. A chosen uuid is stored first and then
 * requested through the base's update(), which calls templateUpdate() now or later depending on
 * whether the model is enabled and idle. That runs the query with readRows() as its row reader,
 * and rowsApplied() then notes the uuid and releases children whose recipe no longer occurs in the
 * rows. Children are made lazily, when a view asks for the model role or calls recipeItemModel().
 */
#include "pages/recipepage/models/recipewithrecipechangemodel.h"

#include "pages/resultcolumns.h"
#include "utils/logmessage.h"

#include <QSet>

namespace {

// Binds the receipt item uuid twice.
const char* const LinesSql =
    "SELECT 1 AS source_order, n.name, n.id AS nomenclature_id, r.name AS recipe_name,"
    " ritem.prepare_description, r.id AS recipe_id, rirc.quantity AS exit_qty"
    " FROM receipt_item_recipe_change rirc"
    " JOIN recipe_change_to rct ON rct.id = rirc.recipe_change_to_id"
    " JOIN nomenclature n ON n.id = rct.nomenclature_id"
    " LEFT JOIN recipe r ON rct.nomenclature_recipe_id = r.id"
    " LEFT JOIN recipe_item ritem ON ritem.recipe_id = r.id"
    " WHERE rirc.receipt_item_uuid = ? AND rirc.deleted_at IS NULL AND n.deleted_at IS NULL"
    " UNION"
    " SELECT 2 AS source_order, n.name, n.id,"
    " (SELECT r.name FROM recipe r WHERE r.nomenclature_id = n.id) AS recipe_name,"
    " ritem.prepare_description,"
    " (SELECT r.id FROM recipe r WHERE r.nomenclature_id = n.id) AS recipe_id,"
    " ritem.quantity AS exit_qty"
    " FROM receipt_item ri"
    " JOIN recipe r ON ri.recipe_id = r.id"
    " JOIN recipe_item ritem ON ritem.recipe_id = r.id"
    " JOIN nomenclature n ON ritem.nomenclature_id = n.id"
    " WHERE ri.uuid = ? AND n.deleted_at IS NULL"
    " ORDER BY source_order";

// These values are positions in the name list that readRows() gives to ResultColumns, so both must
// keep the same order and change together.
enum Column { Name, RecipeName, ProcessDescription, NomenclatureId, RecipeId, Quantity };

// The names are the column aliases of the first SELECT, which name the whole union. The
// source_order column only sorts the lines and is not read.
QList<RecipeWithRecipeChangeRow> readRows(QSqlQuery& query)
{
    LogCallTracer trace(vl::fileName(__FILE__), "operator()", __LINE__);
    const ResultColumns columns(query, {"name", "recipe_name", "prepare_description", "nomenclature_id",
                                        "recipe_id", "exit_qty"});
    QList<RecipeWithRecipeChangeRow> rows;
    while (query.next()) {
        RecipeWithRecipeChangeRow row;
        row.nomenclatureName = columns.text(query, Name);
        row.recipeName = columns.text(query, RecipeName);
        row.processDescription = columns.text(query, ProcessDescription);
        row.nomenclatureId = columns.integer(query, NomenclatureId);
        // An ingredient without a recipe has a NULL recipe_id, which reads as 0, the id for which
        // RecipeItemsModel stays empty.
        row.recipeId = columns.integer(query, RecipeId);
        row.quantity = columns.real(query, Quantity);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

RecipeWithRecipeChangeModel::RecipeWithRecipeChangeModel(QObject* parent)
    : RecipeWithRecipeChangeModel(nullptr, parent)
{
}

// The environment is kept as well as watched, because each child model made later gets it to
// follow the tables itself. A null one means no automatic reloads here.
RecipeWithRecipeChangeModel::RecipeWithRecipeChangeModel(const AppEnv* env, QObject* parent)
    : RecipeListModel({vl::fileName(__FILE__), 2}, parent), m_env(env)
{
    // These are the six tables LinesSql reads. A table added to the statement has to be added here
    // too, or its changes would leave old lines on screen.
    watchTables(env, TableSet{QStringLiteral("receipt_item"), QStringLiteral("receipt_item_recipe_change"),
                              QStringLiteral("recipe"), QStringLiteral("recipe_item"),
                              QStringLiteral("recipe_change_to"), QStringLiteral("nomenclature")});
}

void RecipeWithRecipeChangeModel::updateByReceiptItemUuid(QString uuid)
{
    // A repeated uuid falls through to a new request in two cases: its last load failed, or it was
    // never loaded, for instance because the model was disabled when it was chosen.
    if (uuid == m_receiptItemUuid) {
        if (uuid.isEmpty() || isBusy())
            return; // nothing to show, or its load is running
        if (m_loadedUuid == uuid && !lastLoadFailed())
            return; // shown, and the lines follow their tables
    }
    // Stored before update(), since templateUpdate() may run inside that call and takes the uuid
    // from the member.
    m_receiptItemUuid = std::move(uuid);
    update();
}

void RecipeWithRecipeChangeModel::templateUpdate()
{
    LogCallTracer trace(vl::fileName(__FILE__), "templateUpdate", __LINE__);
    // Without a uuid no query starts, so the rows and the loading state stay as they are.
    if (m_receiptItemUuid.isEmpty())
        return;
    const QString uuid = m_receiptItemUuid;
    // The uuid is given twice because each half of the union has its own placeholder for it.
    runQuery(QString::fromLatin1(LinesSql), {uuid, uuid}, readRows);
}

void RecipeWithRecipeChangeModel::rowsApplied()
{
    m_loadedUuid = m_receiptItemUuid;
    clearUnusedModels();
}

// Collects the recipe ids still in use and lets go of the other children after the release delay.
// With rows naming recipes 5, 0 and 5 the set is {5, 0}, so a child for recipe 7 is released while
// the one for 5 stays.
void RecipeWithRecipeChangeModel::clearUnusedModels()
{
    QSet<int> kept;
    for (const RecipeWithRecipeChangeRow& row : std::as_const(m_rows))
        kept.insert(row.recipeId);
    m_children.retain(kept, childReleaseDelay());
}

// Lines with the same recipe id share one child. The factory runs only when there is none yet; it
// makes this model the parent and passes on the current release delay.
RecipeItemsModel* RecipeWithRecipeChangeModel::recipeItemModel(int recipeId)
{
    const int delay = childReleaseDelay();
    return m_children.getOrCreate(recipeId, [this, recipeId, delay] {
        auto* model = new RecipeItemsModel(recipeId, m_env, this);
        model->setChildReleaseDelay(delay);
        return model;
    });
}

QVariant RecipeWithRecipeChangeModel::data(const QModelIndex& index, int role) const
{
    // An index outside the current rows gives an empty QVariant, which keeps m_rows.at() within
    // its bounds.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const RecipeWithRecipeChangeRow& row = m_rows.at(index.row());
    switch (role) {
    case NomenclatureNameRole: return row.nomenclatureName;
    case NomenclatureIdRole: return row.nomenclatureId;
    case RecipeNameRole: return row.recipeName;
    case RecipeIdRole: return row.recipeId;
    case ProcessDescriptionRole: return row.processDescription;
    case QuantityRole: return row.quantity;
    case RecipeItemModelRole:
        // Reading this role may create the child and so change m_children, which the const
        // signature of data() would forbid without the cast.
        return QVariant::fromValue(const_cast<RecipeWithRecipeChangeModel*>(this)->recipeItemModel(row.recipeId));
    default: return {};
    }
}

// QML delegates bind to these strings, so renaming one here breaks the bindings that use it.
QHash<int, QByteArray> RecipeWithRecipeChangeModel::roleNames() const
{
    return {
        {NomenclatureNameRole, "nomenclatureNameRole"},
        {NomenclatureIdRole, "nomenclatureIdRole"},
        {RecipeNameRole, "recipeNameRole"},
        {RecipeIdRole, "recipeIdRole"},
        {ProcessDescriptionRole, "processDescriptionRole"},
        {QuantityRole, "quantityRole"},
        {RecipeItemModelRole, "recipeItemModelRole"},
    };
}
