/*
 * Hangs a keg on a tap and records the attachment, both inside one transaction. The checks run
 * from the time to the tap, the keg and the tap's freedom, so the first that fails chooses the
 * message, and all of them precede the first write.
 */
#include "flows/kegflows/attachkegflow.h"

#include "entities/tap.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(AttachKegFlow, "attach_keg_flow")

AttachKegFlow::AttachKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IKegFlow(env, services, params, QStringLiteral("attach_keg_tap_flow"),
               VL_FLOW_LOG("[FLOW][ATTACHKEG] status=error msg=")),
      kegUuid(textParam(params.value(QStringLiteral("keg_uuid")))),
      tapId(textParam(params.value(QStringLiteral("tap_id")))),
      rottedAt(int64Param(params.value(QStringLiteral("rotted_at"))))
{
}

QFuture<QList<QJSValue>> AttachKegFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // The present second still passes: with now() at 1000, 999 is refused and 1000 accepted.
        if (rottedAt < now())
            throw TextException(FlowTexts::tr(FlowTexts::RottedAtInvalid), QString());
        const Tap tap = logicService->tap(tapId).tap().result();
        if (!tap.isValid())
            throw TextException(FlowTexts::tr(FlowTexts::TapNotFoundAttach), QString());
        Keg keg = findKeg(kegUuid, FlowTexts::KegNotFoundAttach);
        if (!keg.tap_id.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::KegOnTap).arg(tap.name), QString());
        requireFreeTap(tap.id, keg.uuid);

        const qint64 time = now();
        const KegAction attach = newAction(keg, KegAction::TYPE_ATTACH, 0.0, tapId, time);
        keg.tap_id = tap.id;
        keg.updated_at = time;
        keg.markChanged("tap_id");
        // Zero means never opened. A keg opened at 1000 and attached again at 5000 keeps its first
        // opening and use-by times, whatever rotted_at the request carries.
        if (keg.opened_at == 0) {
            keg.opened_at = time;
            keg.rotted_at = rottedAt;
            keg.markChanged("opened_at");
            keg.markChanged("rotted_at");
        }
        save(tx, keg, &attach);
        return {};
    });
}
