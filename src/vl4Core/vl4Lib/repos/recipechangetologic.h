#pragma once

#include "entities/recipechangeto.h"

#include <QFuture>

// Reads one modifier target; made by LogicService::recipeChangeTo.
class RecipeChangeToLogic
{
public:
    explicit RecipeChangeToLogic(int id);

    // The recipe_change_to row; an invalid RecipeChangeTo when none.
    QFuture<RecipeChangeTo> recipeChangeTo();

private:
    int m_id;
};
