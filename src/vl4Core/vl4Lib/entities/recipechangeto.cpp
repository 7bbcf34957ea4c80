#include "entities/recipechangeto.h"

RecipeChangeTo::~RecipeChangeTo() = default;

static const int recipeChangeToMetaType = qRegisterMetaType<RecipeChangeTo>();
