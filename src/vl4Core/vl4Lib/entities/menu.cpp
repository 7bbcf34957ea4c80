/*
 * Defines Menu's destructor and registers Menu and QList<Menu> during static initialization.
 */
#include "entities/menu.h"

Menu::~Menu() = default;

static const int menuMetaType = qRegisterMetaType<Menu>();
static const int menuListMetaType = qRegisterMetaType<QList<Menu>>();
