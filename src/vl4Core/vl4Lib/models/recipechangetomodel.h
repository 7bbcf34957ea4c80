#pragma once

#include "entities/recipechangeto.h"
#include "models/recordlistmodel.h"

// Every option of the recipe changes, deleted ones included, by ascending id, with an id index
// (table "recipe_change_to").
class RecipeChangeToModel : public RecordListModel<RecipeChangeTo>
{
    Q_OBJECT

public:
    explicit RecipeChangeToModel(QObject* parent = nullptr);

    // A copy of the loaded option with that id (a later row wins), or an empty one; any thread.
    RecipeChangeTo getById(int id) const;
};
