#pragma once

#include "entities/recipe.h"

#include <QFuture>

// Reads one recipe; made by LogicService::recipe.
class RecipeLogic
{
public:
    explicit RecipeLogic(int id);

    // A recipe row with the id (the first the store returns); an invalid
    // Recipe when none.
    QFuture<Recipe> recipe();

private:
    int m_id;
};
