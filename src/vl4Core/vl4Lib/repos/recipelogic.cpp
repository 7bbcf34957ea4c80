/*
 * Finds one recipe row by the integer id stored at construction.
 */
#include "repos/recipelogic.h"

#include "repos/readerquery.h"

RecipeLogic::RecipeLogic(int id) : m_id(id) {}

QFuture<Recipe> RecipeLogic::recipe()
{
    return ReaderQuery::one<Recipe>(QStringLiteral(" SELECT r.*  FROM recipe r  WHERE r.id = ?"), {m_id});
}
