/*
 * Settles which shift is meant, checks the user's right to close that very shift, and then loads,
 * stamps and saves it in one transaction.
 */
#include "flows/shift/closepersonalshiftflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(ClosePersonalShiftFlow, "close_personal_shift")

ClosePersonalShiftFlow::ClosePersonalShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IShiftFlow(env, services, params, QStringLiteral("close_personal_shift_flow"),
                 VL_FLOW_LOG("[FLOW][CLOSEPERSONALSHIFT] status=error msg=")),
      closeDate(int64Param(params.value(QStringLiteral("close_date")), now()))
{
}

QFuture<QList<QJSValue>> ClosePersonalShiftFlow::run()
{
    // The uuid has three sources in order: a "uuid" argument, the open personal shift of the
    // acting user, and the shift the terminal holds. The argument's presence decides, so once the
    // key is there the other two are not consulted.
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        QString uuid;
        if (params.contains(QStringLiteral("uuid")))
            uuid = textParam(params.value(QStringLiteral("uuid")));
        else if (actingUserId() != 0)
            uuid = logicService->shift(QString()).openPersonalByUserId(currentUserId()).result().uuid;
        else
            uuid = env->personalShift.value().uuid;
        // This refusal covers only an acting user; with actingUserId() 0 an empty uuid goes on to
        // requireRule().
        if (uuid.isEmpty() && actingUserId() != 0)
            throw TextException(FlowTexts::tr(FlowTexts::CannotClosePersonalShift),
                                FlowTexts::tr(FlowTexts::PersonalShiftNotOpen));
        // The rule is given the uuid, so this check has to follow the choice above.
        requireRule(BusinessAccessService::ClosePersonalShift, uuid, FlowTexts::CannotClosePersonalShift);

        Shift shift = logicService->shiftByUuid(uuid).shift().result();
        shift.closed_at = closeDate;
        shift.updated_at = closeDate;
        shift.markChanged("closed_at");
        shift.markChanged("updated_at");

        tx.save(shift);
        commitShifts(tx, {Shift::staticTableName});
        // Another user's shift leaves the terminal's variable alone, unless it is the very shift
        // held there.
        if (env->personalShift.value().uuid == shift.uuid || env->currentUser.value().id == shift.user_id)
            env->personalShift.setValue(shift);
        return {};
    });
}
