/*
 * Validates the tap and the nomenclature, then builds a keg with a new uuid and stores it,
 * together with an attach action when a tap was given. An empty tap id is allowed and means the
 * keg waits unopened.
 */
#include "flows/kegflows/createkegflow.h"

#include "entities/nomenclature.h"
#include "entities/tap.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(CreateKegFlow, "create_keg_flow")

CreateKegFlow::CreateKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IKegFlow(env, services, params, QStringLiteral("create_keg_flow"),
               VL_FLOW_LOG("[FLOW][CREATEKEG] status=error msg=")),
      fields(readFields(params))
{
}

QFuture<QList<QJSValue>> CreateKegFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        if (!fields.tapId.isEmpty()) {
            if (!logicService->tap(fields.tapId).tap().result().isValid())
                throw TextException(FlowTexts::tr(FlowTexts::TapNotFound), QString());
            // The uuid is empty because the new keg has none yet.
            requireFreeTap(fields.tapId, QString());
        }
        const Nomenclature nomenclature = logicService->menu(fields.menuId).nomenclature().result();
        if (nomenclature.id == 0)
            throw TextException(FlowTexts::tr(FlowTexts::NomenclatureNotFound), QString());
        if (!nomenclature.isKeg())
            throw TextException(FlowTexts::tr(FlowTexts::NomenclatureNotKeg), QString());

        const qint64 time = now();
        Keg keg;
        keg.uuid = newUuid();
        setFields(keg, fields, nomenclature.id);
        keg.used_quantity = 0.0;
        // The zero matters later: AttachKegFlow takes it as the sign of a first attachment and
        // then sets the opening time and replaces rotted_at.
        keg.opened_at = fields.tapId.isEmpty() ? 0 : time;
        keg.expired_at = endOfDay(fields.expiredAt);
        keg.rotted_at = endOfDay(fields.rottedAt);
        keg.created_at = time;
        keg.updated_at = time;
        keg.markChanged("used_quantity");
        keg.markChanged("opened_at");

        if (fields.tapId.isEmpty()) {
            save(tx, keg, nullptr);
        } else {
            const KegAction attach = newAction(keg, KegAction::TYPE_ATTACH, 0.0, fields.tapId, time);
            save(tx, keg, &attach);
        }
        // The names join a set, so a table already listed is not announced twice.
        tx.signalTables({Keg::staticTableName, KegAction::staticTableName});
        return {};
    });
}
