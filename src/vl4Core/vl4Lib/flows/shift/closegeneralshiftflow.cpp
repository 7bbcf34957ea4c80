/*
 * Closes the general shift named by env->generalShift and its personal shifts in one transaction.
 * Only the uuid comes from the environment: the shift itself is fetched through logicService, so
 * the test for an earlier close looks at that result and not at the held copy. A repeated request
 * takes a short path that writes no shift and no amount row.
 */
#include "flows/shift/closegeneralshiftflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "utils/logmessage.h"

VL_REGISTER_FLOW(CloseGeneralShiftFlow, "close_shift")

CloseGeneralShiftFlow::CloseGeneralShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IShiftFlow(env, services, params, QStringLiteral("close_general_shift_flow"),
                 VL_FLOW_LOG("[FLOW][CLOSEGENERALSHIFT] status=error msg=")),
      closeDate(int64Param(params.value(QStringLiteral("close_date")), now())),
      comment(textParam(params.value(QStringLiteral("comment")))),
      cashBalance(params.value(QStringLiteral("cash_balance_json")).toArray())
{
}

QFuture<QList<QJSValue>> CloseGeneralShiftFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        requireRule(BusinessAccessService::CloseShift, QVariant(), FlowTexts::CannotCloseShift);
        // A null env and an unknown user end in the same refusal, and the uses of env further down
        // rely on this check.
        if (!env || !env->userModel.getById(userIdParam()).isValid())
            throw TextException(FlowTexts::tr(FlowTexts::UserNotFound), QString());

        const QString uuid = env->generalShift.value().uuid;
        // With no held uuid the lookup is skipped and an empty Shift takes its place, so the next
        // check reports that no general shift is open.
        Shift general = uuid.isEmpty() ? Shift() : logicService->shiftByUuid(uuid).shift().result();
        if (general.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::CannotCloseShift), FlowTexts::tr(FlowTexts::GeneralShiftNotOpen));
        if (general.closed_at != 0) {
            // Closed before (a request sent again): nothing is written twice.
            VL_LOG_INFO("[FLOW][CLOSEGENERALSHIFT] status=ok msg=\"already closed\" uuid=", general.uuid);
            tx.commit();
            // The held copy may still look open, so it is replaced by the closed shift that was
            // read.
            env->generalShift.setValue(general);
            return nullResult();
        }

        QList<Shift> shifts = logicService->shiftByUuid(uuid).personalShifts().result();
        for (Shift& personal : shifts) {
            personal.closed_at = closeDate;
            personal.markChanged("closed_at");
        }
        general.closed_at = closeDate;
        general.updated_at = closeDate;
        general.is_fiscal = false;
        // Must run before the fields are marked and saved, because it writes closed_amount through
        // the pointer as well as building the rows.
        const QList<ShiftAmount> rows = amounts(cashBalance, general.uuid, ShiftAmount::TYPE_CLOSED, &general.closed_amount);
        general.closed_comment = comment;
        for (const char* field : {"closed_at", "updated_at", "is_fiscal", "closed_amount", "closed_comment"})
            general.markChanged(field);
        // The general shift joins the personal ones, so a single save covers them all in the same
        // transaction.
        shifts << general;

        tx.save(shifts);
        tx.save(rows);
        commitShifts(tx, {Shift::staticTableName, ShiftAmount::staticTableName});
        env->generalShift.setValue(general);
        Shift personal = env->personalShift.value();
        if (personal.isOpen()) {
            personal.closed_at = closeDate;
            // The variable compares uuid and updated_at only, both unchanged here.
            env->personalShift.setValue(Shift());
            env->personalShift.setValue(personal);
        }
        return nullResult();
    });
}
