#pragma once

#include "entities/recipechange.h"

#include <QFuture>
#include <QList>
#include <QString>

// Reads the recipe modifier groups; made by LogicService::recipeChange
// (callers pass an empty text: no method reads it).
class RecipeChangeLogic
{
public:
    explicit RecipeChangeLogic(const QString& key);

    // The modifier group with the id; an invalid RecipeChange when none.
    QFuture<RecipeChange> byId(int id);
    // The ids of the groups whose type is exactly "change", deleted ones
    // included.
    QFuture<QList<int>> listChangeId();

private:
    QString m_key;
};
