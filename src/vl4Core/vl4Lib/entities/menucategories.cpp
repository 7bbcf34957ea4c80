/*
 * Defines the MenuCategories destructor and registers the type during static initialization.
 */
#include "entities/menucategories.h"

MenuCategories::~MenuCategories() = default;

static const int menuCategoriesMetaType = qRegisterMetaType<MenuCategories>();
