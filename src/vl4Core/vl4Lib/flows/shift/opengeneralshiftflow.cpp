/*
 * Opens a general shift: checks the right, makes sure the last general shift is not open, finds
 * the user, and then saves the shift and its opening amounts together. The uuid and the opening
 * date are settled in the constructor, while the user and the number are looked up inside the
 * transaction body.
 */
#include "flows/shift/opengeneralshiftflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(OpenGeneralShiftFlow, "open_shift")

OpenGeneralShiftFlow::OpenGeneralShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IShiftFlow(env, services, params, QStringLiteral("open_general_shift_flow"),
                 VL_FLOW_LOG("[FLOW][OPENGENERALSHIFT] status=error msg=")),
      uuid(uuidParam(textParam(params.value(QStringLiteral("uuid"))))),
      openDate(int64Param(params.value(QStringLiteral("open_date")), now())),
      comment(textParam(params.value(QStringLiteral("comment")))),
      cashBalance(params.value(QStringLiteral("cash_balance_json")).toArray())
{
}

QFuture<QList<QJSValue>> OpenGeneralShiftFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        requireRule(BusinessAccessService::OpenShift, QVariant(), FlowTexts::CannotOpenShift);
        // The store decides too: a shift opened a moment ago by another
        // request is stored before the environment holds it.
        if (logicService->shiftByUuid(QString()).lastGeneral().result().isOpen())
            throw TextException(FlowTexts::tr(FlowTexts::CannotOpenShift), FlowTexts::tr(FlowTexts::GeneralShiftOpen));
        // Without an environment a default User reaches the validity check, so one test covers
        // both cases.
        const User user = env ? env->userModel.getById(userIdParam()) : User();
        if (!user.isValid())
            throw TextException(FlowTexts::tr(FlowTexts::UserNotFoundMark), QString());

        Shift shift;
        shift.uuid = uuid;
        shift.type = Shift::GENERAL_TYPE;
        shift.user_id = user.id;
        // The next number is queried even when the arguments carry their own, which then wins.
        shift.number = numberOr(logicService->shiftByUuid(QString()).nextGeneralShiftNumber().result());
        shift.is_fiscal = false;
        shift.created_by = user.id;
        shift.created_at = openDate;
        shift.updated_at = openDate;
        // Zero means not closed: close_shift treats any other value as a shift closed earlier.
        shift.closed_at = 0;
        // Needs shift.uuid, which links the rows to the shift, and fills created_amount, so it
        // stands between setting the uuid and saving the shift.
        const QList<ShiftAmount> rows = amounts(cashBalance, shift.uuid, ShiftAmount::TYPE_CREATED, &shift.created_amount);
        shift.created_comment = comment;
        for (const char* field : {"parent_uuid", "type", "user_id", "number", "is_fiscal", "created_by", "created_at",
                                  "updated_at", "closed_at", "created_amount", "created_comment"})
            shift.markChanged(field);

        tx.save(shift);
        // Saved through the same tx as the shift, so the shift and its opening amounts are
        // committed together.
        tx.save(rows);
        commitShifts(tx, {Shift::staticTableName, ShiftAmount::staticTableName});
        env->generalShift.setValue(shift);
        // The personal shift held so far belonged under an earlier general shift, so the terminal
        // starts the new one with none.
        env->personalShift.setValue(Shift());
        return nullResult();
    });
}
