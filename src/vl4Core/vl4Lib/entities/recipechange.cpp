#include "entities/recipechange.h"

RecipeChange::~RecipeChange() = default;

static const int recipeChangeMetaType = qRegisterMetaType<RecipeChange>();
