/*
 * Builds a personal shift from the arguments and their defaults, saves it in one transaction, and
 * updates the terminal's own variable only if the shift is for the signed-in user. The parent,
 * uuid and date are fixed when the flow is constructed; the user and number are resolved when the
 * body runs.
 */
#include "flows/shift/openpersonalshiftflow.h"

#include "appcore/appenv.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(OpenPersonalShiftFlow, "open_personal_shift")

OpenPersonalShiftFlow::OpenPersonalShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IShiftFlow(env, services, params, QStringLiteral("open_personal_shift_flow"),
                 VL_FLOW_LOG("[FLOW][OPENPERSONALSHIFT] status=error msg=")),
      parentUuid(params.contains(QStringLiteral("parent_uuid"))
                     ? textParam(params.value(QStringLiteral("parent_uuid")))
                     : (env ? env->generalShift.value().uuid : QString())),
      uuid(uuidParam(textParam(params.value(QStringLiteral("uuid"))))),
      openDate(int64Param(params.value(QStringLiteral("open_date")), now()))
{
}

QFuture<QList<QJSValue>> OpenPersonalShiftFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // Resolved once and used for the rule, the numbering, the owner and the creator, so these
        // cannot name different users.
        const int userId = userIdParam();
        requireRule(BusinessAccessService::OpenPersonalShift, userId, FlowTexts::CannotOpenPersonalShift);

        Shift shift;
        shift.uuid = uuid;
        // Without a "parent_uuid" argument this is the general shift held when the flow was
        // constructed, even if the environment has changed since.
        shift.parent_uuid = parentUuid;
        // Numbering goes by user, hence the userId in the query; a "number" argument overrides its
        // result.
        shift.number = numberOr(logicService->shiftByUuid(QString()).nextPersonalShiftNumber(userId).result());
        shift.type = Shift::PERSONAL_TYPE;
        shift.user_id = userId;
        shift.created_by = userId;
        shift.created_at = openDate;
        shift.updated_at = openDate;
        shift.closed_at = 0;
        for (const char* field :
             {"parent_uuid", "number", "type", "user_id", "created_by", "created_at", "updated_at", "closed_at"})
            shift.markChanged(field);

        tx.save(shift);
        commitShifts(tx, {Shift::staticTableName});
        // The terminal holds the personal shift of its own signed-in user.
        if (env->currentUser.value().id == userId)
            env->personalShift.setValue(shift);
        return nullResult();
    });
}
