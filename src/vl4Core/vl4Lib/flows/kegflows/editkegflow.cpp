/*
 * Loads the keg, checks a changed tap, and overwrites the keg from the values read in the
 * constructor. No event is recorded, so only the keg row is saved.
 */
#include "flows/kegflows/editkegflow.h"

#include "entities/menu.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(EditKegFlow, "edit_keg_flow")

EditKegFlow::EditKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IKegFlow(env, services, params, QStringLiteral("edit_keg_flow"), VL_FLOW_LOG("[FLOW][EDITKEG] status=error msg=")),
      kegUuid(textParam(params.value(QStringLiteral("keg_uuid")))),
      openedAt(int64Param(params.value(QStringLiteral("opened_at")))),
      fields(readFields(params))
{
}

QFuture<QList<QJSValue>> EditKegFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Keg keg = findKeg(kegUuid, FlowTexts::KegNotFound);
        // A keg that keeps its tap skips the check; moving to an empty tap id passes it.
        if (fields.tapId != keg.tap_id)
            requireFreeTap(fields.tapId, keg.uuid);
        const qint64 time = now();
        const Menu menu = logicService->menu(fields.menuId).menu().result();

        // setFields marks these two dates but does not assign them, so they are set here, while
        // the stored values are still there to compare.
        keg.expired_at = editedDate(fields.expiredAt, keg.expired_at);
        keg.rotted_at = editedDate(fields.rottedAt, keg.rotted_at);
        setFields(keg, fields, menu.nomenclature_id);
        keg.opened_at = openedAt;
        keg.updated_at = time;
        keg.markChanged("opened_at");
        save(tx, keg, nullptr);
        return {};
    });
}
