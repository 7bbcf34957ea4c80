#pragma once

#include "pages/recipepage/models/recipelistmodel.h"

#include <QString>

struct RecipeItemRow
{
    QString nomenclatureName;
    QString prepareDescription;
    double quantityWriteoff = 0.0;
    double quantityGross = 0.0;
    double quantityNet = 0.0;
    double coldPercent = 0.0;
    double hotPercent = 0.0;
    double quantity = 0.0;
    double minQuantityIn = 0.0;
    double stepQuantityIn = 0.0;
};

// The items of one recipe with their gross, net and write-off quantities.
// Roles are numbered from 0. It reloads when the recipe tables change (with an
// environment to follow) and brings new rows in by row insertions and
// removals rather than a reset.
class RecipeItemsModel : public RecipeListModel<RecipeItemRow>
{
    Q_OBJECT
public:
    enum Roles {
        NomenclatureNameRole = 0,
        PrepareDescriptionRole,
        QuantityWriteoffRole,
        QuantityGrossRole,
        QuantityNetRole,
        ColdPercentRole,
        HotPercentRole,
        QuantityRole,
        MinQuantityInRole,
        StepQuantityInRole,
    };

    // Loads at once (recipe id 0: stays empty).
    RecipeItemsModel(int recipeId, QObject* parent = nullptr);
    RecipeItemsModel(int recipeId, const AppEnv* env, QObject* parent = nullptr);

    int recipeId() const { return m_recipeId; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private slots:
    void templateUpdate() override;

private:
    int m_recipeId;
};
