#include "entities/recipe.h"

Recipe::~Recipe() = default;

static const int recipeMetaType = qRegisterMetaType<Recipe>();
