/*
 * Deletes a keg by stamping deleted_at and saving the record, not by removing its row.
 */
#include "flows/kegflows/deletekegflow.h"

#include "flows/flowtexts.h"

VL_REGISTER_FLOW(DeleteKegFlow, "delete_keg_flow")

DeleteKegFlow::DeleteKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IKegFlow(env, services, params, QStringLiteral("delete_keg_flow"),
               VL_FLOW_LOG("[FLOW][DELETEKEG] status=error msg=")),
      kegUuid(textParam(params.value(QStringLiteral("keg_uuid"))))
{
}

QFuture<QList<QJSValue>> DeleteKegFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Keg keg = findKeg(kegUuid, FlowTexts::KegNotFoundDelete);
        const qint64 time = now();
        keg.deleted_at = time;
        keg.updated_at = time;
        // An outbox row carries the marked fields, so the deletion has to be marked to be part of
        // it.
        keg.markChanged("deleted_at");
        // The null pointer means that no keg action accompanies the deletion.
        save(tx, keg, nullptr);
        return {};
    });
}
