/*
 * Looks up a menu position for the flows that change it, and finishes their transaction in a fixed
 * order: commit, reload, signal.
 */
#include "flows/menumarks.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "flows/flowtransaction.h"
#include "repos/logicservice.h"

Menu MenuMarks::find(LogicService* logic, int menuId)
{
    const Menu menu = logic->menu(menuId).menu().result();
    // A position without a uuid counts as missing, even when its id is set.
    if (menu.id == 0 || menu.uuid.isEmpty())
        throw TextException(FlowTexts::tr(FlowTexts::MenuNotFound), QString());
    return menu;
}

void MenuMarks::commit(FlowTransaction& tx, AppEnv* env)
{
    tx.commit();
    // Without an environment there is no list to reload, so only the commit is done.
    if (!env)
        return;
    // Off the GUI thread the reload reads the committed rows at once.
    env->menuModel.update().waitForFinished();
    FlowTransaction::queueTablesChanged(env, {Menu::staticTableName});
}
