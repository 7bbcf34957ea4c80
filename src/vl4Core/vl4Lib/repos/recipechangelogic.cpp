/*
 * Reads recipe_change either as one whole row by integer id or as a list of ids.
 */
#include "repos/recipechangelogic.h"

#include "repos/readerquery.h"

RecipeChangeLogic::RecipeChangeLogic(const QString& key) : m_key(key) {}

QFuture<RecipeChange> RecipeChangeLogic::byId(int id)
{
    return ReaderQuery::one<RecipeChange>(QStringLiteral("SELECT * from `recipe_change` WHERE id = ?"), {id});
}

QFuture<QList<int>> RecipeChangeLogic::listChangeId()
{
    // SQLite takes the single-quoted name after FROM as a table name, not as text.
    return ReaderQuery::values<int>(QStringLiteral("SELECT id FROM 'recipe_change' WHERE type = 'change'"), {},
                                    QStringLiteral("id"), [](const QVariant& id) { return id.toInt(); });
}
