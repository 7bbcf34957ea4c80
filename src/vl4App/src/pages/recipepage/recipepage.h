#pragma once

#include "pages/ipage.h"
#include "pages/recipepage/models/recipewithrecipechangemodel.h"

// The recipe screen of one receipt item.
class RecipePage : public IPage
{
    Q_OBJECT
    Q_PROPERTY(RecipeWithRecipeChangeModel* recipeWithRecipeChangeModel READ recipeWithRecipeChangeModel CONSTANT)
public:
    explicit RecipePage(AppEnv* env, QObject* parent = nullptr);
    ~RecipePage() override;

    RecipeWithRecipeChangeModel* recipeWithRecipeChangeModel() { return &m_model; }

public slots:
    // The recipe lines are loaded on demand; showing or hiding changes nothing.
    void enabled() override;
    void disabled() override;

private:
    RecipeWithRecipeChangeModel m_model;
};
