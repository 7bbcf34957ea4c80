/*
 * Adds the spilled volume to the keg's used volume, after checking the new total against both
 * limits, and saves it with a spill event. A refusal returns before anything is saved.
 */
#include "flows/kegflows/spillkegflow.h"

#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(SpillKegFlow, "spill_keg_flow")

SpillKegFlow::SpillKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IKegFlow(env, services, params, QStringLiteral("spill_keg_flow"),
               VL_FLOW_LOG("[FLOW][SPILLKEG] status=error msg=")),
      kegUuid(textParam(params.value(QStringLiteral("keg_uuid")))),
      quantity(doubleParam(params.value(QStringLiteral("quantity"))))
{
}

QFuture<QList<QJSValue>> SpillKegFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // Read directly and not through findKeg, which would throw instead of answering with the
        // message alone.
        Keg keg = logicService->keg(kegUuid).keg().result();
        if (keg.uuid.isEmpty())
            return {QJSValue(FlowTexts::tr(FlowTexts::KegNotFoundSpill))};
        // With a quantity of 30 and 28.5 used, a spill of 2 gives 30.5 and is refused, while 1.5
        // gives exactly 30 and passes.
        const double used = keg.used_quantity + quantity;
        if (used > keg.quantity)
            return {QJSValue(FlowTexts::tr(FlowTexts::SpillTooMuch))};
        // Reached only by a negative volume that exceeds what was used.
        if (used < 0.0)
            return {QJSValue(FlowTexts::tr(FlowTexts::KegVolumeNegative))};

        const qint64 time = now();
        const KegAction spill = newAction(keg, KegAction::TYPE_SPILL, quantity, QString(), time);
        keg.used_quantity = used;
        keg.updated_at = time;
        keg.markChanged("used_quantity");
        save(tx, keg, &spill);
        return {};
    });
}
