/*
 * Finds one recipe_change_to row by the integer id stored at construction, bound as value.
 */
#include "repos/recipechangetologic.h"

#include "repos/readerquery.h"

RecipeChangeToLogic::RecipeChangeToLogic(int id) : m_id(id) {}

QFuture<RecipeChangeTo> RecipeChangeToLogic::recipeChangeTo()
{
    return ReaderQuery::one<RecipeChangeTo>(QStringLiteral("SELECT * from `recipe_change_to` WHERE id = ?"), {m_id});
}
