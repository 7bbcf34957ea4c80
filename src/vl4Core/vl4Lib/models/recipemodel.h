#pragma once

#include "entities/recipe.h"
#include "models/recordlistmodel.h"

// Every recipe, deleted ones included, by ascending id (table "recipe").
class RecipeModel : public RecordListModel<Recipe>
{
    Q_OBJECT

public:
    explicit RecipeModel(QObject* parent = nullptr);
};
