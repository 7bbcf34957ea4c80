#pragma once

#include "entities/menu.h"

class AppEnv;
class FlowTransaction;
class LogicService;

// What the menu flows share: reading the position they change, and storing
// the changed positions so that the menu list holds the committed rows before
// the table is signalled.
class MenuMarks
{
public:
    // The stored position; throws TextException("Позиция меню не найдена")
    // when there is none.
    static Menu find(LogicService* logic, int menuId);
    // Commits the transaction (in which the positions were saved), reloads
    // the menu list and signals "menu".
    static void commit(FlowTransaction& tx, AppEnv* env);
};
