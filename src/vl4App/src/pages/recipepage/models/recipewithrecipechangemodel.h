#pragma once

#include "pages/childmodels.h"
#include "pages/recipepage/models/recipeitemsmodel.h"
#include "pages/recipepage/models/recipelistmodel.h"

#include <QString>

struct RecipeWithRecipeChangeRow
{
    QString nomenclatureName;
    QString recipeName;
    QString processDescription;
    int nomenclatureId = 0;
    int recipeId = 0;
    double quantity = 0.0;
};

// The ingredient lines of one receipt item: first those its recipe changes
// bring in, then those of its own recipe. A line whose ingredient is made by
// a recipe hands out the items of that recipe. Roles are numbered from 0.
class RecipeWithRecipeChangeModel : public RecipeListModel<RecipeWithRecipeChangeRow>
{
    Q_OBJECT
public:
    enum Roles {
        NomenclatureNameRole = 0,
        NomenclatureIdRole = 1,
        RecipeNameRole = 2,
        RecipeIdRole = 3,
        ProcessDescriptionRole = 4,
        QuantityRole = 5,
        RecipeItemModelRole = 6,
    };

    // Loads nothing until a receipt item is chosen. With an environment the
    // lines follow changes of the item and of the recipe tables.
    explicit RecipeWithRecipeChangeModel(QObject* parent = nullptr);
    explicit RecipeWithRecipeChangeModel(const AppEnv* env, QObject* parent = nullptr);

    QString receiptItemUuid() const { return m_receiptItemUuid; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The items of a recipe that a line names (made when missing).
    Q_INVOKABLE RecipeItemsModel* recipeItemModel(int recipeId);
    qsizetype childCount() const { return m_children.size(); }

public slots:
    // Shows the lines of the receipt item. The same item again reloads only
    // when its last load failed; an empty uuid keeps the lines on screen.
    void updateByReceiptItemUuid(QString uuid);

protected:
    void templateUpdate() override;
    void rowsApplied() override;

private:
    void clearUnusedModels();

    const AppEnv* m_env;
    QString m_receiptItemUuid;
    QString m_loadedUuid; // the uuid whose lines are shown, once loaded
    ChildModels<int, RecipeItemsModel> m_children;
};
