/*
 * Settles the general shift before the personal one, because without a logic service the reader is
 * built from the general shift's uuid.
 */
#include "flows/signinshifts.h"

#include "appcore/appenv.h"
#include "entities/shift.h"
#include "entities/user.h"
#include "repos/logicservice.h"
#include "repos/shiftlogic.h"

namespace {

// The reader of the environment's current general shift.
ShiftLogic currentGeneral(AppEnv* env, LogicService* logic)
{
    return logic ? logic->shift(QString()) : ShiftLogic(env->generalShift.value().uuid);
}

} // namespace

void SignInShifts::restore(AppEnv* env, LogicService* logic, const User& user)
{
    if (env->generalShift.value().uuid.isEmpty()) {
        const Shift last = currentGeneral(env, logic).lastGeneral().result();
        if (!last.uuid.isEmpty())
            env->generalShift.setValue(last);
    }
    // Builds a new reader instead of reusing the first, since the general shift may have just been
    // filled.
    const Shift personal = currentGeneral(env, logic).personalByUserId(user.id).result();
    env->personalShift.setValue(personal.uuid.isEmpty() ? Shift() : personal);
}
