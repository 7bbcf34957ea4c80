/*
 * Holds the steps the keg flows combine inside their transactions: find the keg, check the tap,
 * build an event, fill the fields and save. A flow changes its own copy of the keg, and nothing is
 * stored until save hands that copy to the transaction. Only columns named through markChanged are
 * reported as changed, so a flow that sets another field marks it itself.
 */
#include "flows/kegflows/ikegflow.h"

#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

IKegFlow::IKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                   const FlowLogSite& log)
    : FlowFrame(env, services, params, name, log)
{
}

Keg IKegFlow::findKeg(const QString& uuid, const char* notFound) const
{
    const Keg keg = logicService->keg(uuid).keg().result();
    // A missing row comes back as a keg with an empty uuid, not as an error.
    if (keg.uuid.isEmpty())
        throw TextException(FlowTexts::tr(notFound), QString());
    return keg;
}

void IKegFlow::requireFreeTap(const QString& tapId, const QString& kegUuid) const
{
    // An empty tap id means no tap and is accepted without a query. The keg's own uuid is passed
    // along so that it does not block itself.
    if (!tapId.isEmpty() && !logicService->tap(tapId).occupyingKeg(kegUuid).result().uuid.isEmpty())
        throw TextException(FlowTexts::tr(FlowTexts::TapOccupied), QString());
}

KegAction IKegFlow::newAction(const Keg& keg, const QString& type, double quantity, const QString& tapId,
                              qint64 time) const
{
    KegAction action;
    action.uuid = newUuid();
    action.keg_uuid = keg.uuid;
    action.type = type;
    action.quantity = quantity;
    action.tap_id = tapId;
    action.created_by = currentUserId();
    action.created_at = time;
    action.updated_at = time;
    for (const char* field : {"keg_uuid", "type", "quantity", "receipt_item_uuid", "created_by"})
        action.markChanged(field);
    // A spill without a tap leaves tap_id unmarked. Other event types mark it even when it is
    // empty, as when a keg on no tap is detached.
    if (!tapId.isEmpty() || type != KegAction::TYPE_SPILL)
        action.markChanged("tap_id");
    return action;
}

void IKegFlow::save(FlowTransaction& tx, const Keg& keg, const KegAction* action)
{
    // The keg is written on every call; the event table is signalled only when an event was
    // written too.
    tx.save(keg);
    QSet<QString> tables{Keg::staticTableName};
    if (action) {
        tx.save(*action);
        tables.insert(KegAction::staticTableName);
    }
    tx.signalTables(tables);
}

qint64 IKegFlow::endOfDay(qint64 value)
{
    // 86399 is one second less than a day: 86400 becomes 172799, the last second of that same day.
    // 0 means no date and must not turn into one.
    return value == 0 ? 0 : value + 86399;
}

qint64 IKegFlow::editedDate(qint64 sent, qint64 stored)
{
    // Without the comparison each edit would push the date on: a stored 172799 sent back unchanged
    // would become 259198.
    return sent == stored ? stored : endOfDay(sent);
}

KegFields IKegFlow::readFields(const QJsonObject& params)
{
    KegFields fields;
    fields.menuId = intParam(params.value(QStringLiteral("menu_id")));
    fields.quantity = intParam(params.value(QStringLiteral("quantity")));
    fields.tapId = textParam(params.value(QStringLiteral("tap_id")));
    fields.producedAt = int64Param(params.value(QStringLiteral("produced_at")));
    fields.expiredAt = int64Param(params.value(QStringLiteral("expired_at")));
    fields.rottedAt = int64Param(params.value(QStringLiteral("rotted_at")));
    fields.markcode = textParam(params.value(QStringLiteral("markcode")));
    fields.rrStatus = textParam(params.value(QStringLiteral("rr_status")));
    fields.rrDescription = textParam(params.value(QStringLiteral("rr_description")));
    return fields;
}

// Marks expired_at and rotted_at without assigning them, so the caller must have set both on the
// keg before it saves.
void IKegFlow::setFields(Keg& keg, const KegFields& fields, int nomenclatureId) const
{
    keg.menu_id = fields.menuId;
    keg.nomenclature_id = nomenclatureId;
    keg.markcode = fields.markcode;
    keg.rr_status = fields.rrStatus;
    keg.rr_description = fields.rrDescription;
    keg.quantity = fields.quantity;
    keg.tap_id = fields.tapId;
    keg.produced_at = fields.producedAt;
    keg.created_by = currentUserId();
    for (const char* field : {"menu_id", "nomenclature_id", "markcode", "rr_status", "rr_description", "quantity",
                              "tap_id", "produced_at", "expired_at", "rotted_at", "created_by"})
        keg.markChanged(field);
}
