/*
 * Reads the keg, records a detach event that names the tap it leaves, then clears the tap and
 * saves both rows in one transaction.
 */
#include "flows/kegflows/detachkegflow.h"

#include "flows/flowtexts.h"

VL_REGISTER_FLOW(DetachKegFlow, "detach_keg_flow")

DetachKegFlow::DetachKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IKegFlow(env, services, params, QStringLiteral("detach_keg_tap_flow"),
               VL_FLOW_LOG("[FLOW][DETACHKEG] status=error msg=")),
      kegUuid(textParam(params.value(QStringLiteral("keg_uuid"))))
{
}

QFuture<QList<QJSValue>> DetachKegFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Keg keg = findKeg(kegUuid, FlowTexts::KegNotFoundAttach);
        const qint64 time = now();
        // Built before tap_id is cleared below, because the event takes the old tap from the keg.
        const KegAction detach = newAction(keg, KegAction::TYPE_DETACH, 0.0, keg.tap_id, time);
        keg.tap_id.clear();
        keg.updated_at = time;
        keg.markChanged("tap_id");
        save(tx, keg, &detach);
        return {};
    });
}
