#pragma once

#include "entities/recipechange.h"
#include "models/recordlistmodel.h"

// Every recipe change, deleted ones included, by ascending id, with an id index (table "recipe_change").
class RecipeChangeModel : public RecordListModel<RecipeChange>
{
    Q_OBJECT

public:
    explicit RecipeChangeModel(QObject* parent = nullptr);

    // A copy of the loaded change with that id (a later row wins), or an empty one; any thread.
    RecipeChange getById(int id) const;
};
