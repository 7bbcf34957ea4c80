/*
 * Undoes the contents of an order in one transaction. It first reads the receipts, items, kegs and
 * pour events, then edits these copies in memory, and saves them at the end. All records share one
 * timestamp, which also serves as the deletion mark. The pour events link the two halves: each one
 * returns its volume to its keg and is then marked deleted, so that a later run skips it.
 */
#include "flows/order/clearorderflow.h"

#include "entities/keg.h"
#include "entities/kegaction.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(ClearOrderFlow, "clear_order")

ClearOrderFlow::ClearOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("clear_order_flow"),
                VL_FLOW_LOG("[FLOW][CLEARORDER] status=error msg=")),
      uuid(params.value(QStringLiteral("uuid")).toString()),
      reason_uuid(params.value(QStringLiteral("reason_uuid")).toString())
{
}

QFuture<QList<QJSValue>> ClearOrderFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // Checked before anything is read or changed, so a refused order stays untouched.
        requireRule(BusinessAccessService::EditOrder, uuid, FlowTexts::CannotClearOrder);
        const qint64 time = now();
        OrderLogic orderLogic = logicService->order(uuid);
        QList<Receipt> receipts = orderLogic.receipts(Receipt::TYPE_FULL).result();
        QList<ReceiptItem> items = orderLogic.items(Receipt::TYPE_FULL).result();
        QList<Keg> kegs;
        // Keeps a single copy of each keg, so that several pours from it are taken off the same
        // object.
        for (const Keg& keg : orderLogic.kegs().result()) {
            bool known = false;
            for (const Keg& listed : std::as_const(kegs))
                known = known || listed.uuid == keg.uuid;
            if (!known)
                kegs << keg;
        }
        QList<KegAction> actions;
        for (const KegAction& action : orderLogic.kegActions().result()) {
            // A pour undone before gives nothing back a second time.
            if (action.deleted_at == 0)
                actions << action;
        }

        for (Receipt& receipt : receipts) {
            // A removed receipt keeps no discount amount.
            receipt.discount_amount = 0;
            receipt.updated_at = time;
            receipt.deleted_at = time;
            receipt.markChanged("discount_amount");
            receipt.markChanged("deleted_at");
        }
        for (ReceiptItem& item : items) {
            item.deleted_at = time;
            item.warehouse_writeoff_reason_uuid = reason_uuid;
            item.markChanged("deleted_at");
            item.markChanged("warehouse_writeoff_reason_uuid");
            // Only items that were in work get the flag changed and marked.
            if (item.in_work) {
                item.in_work = false;
                item.markChanged("in_work");
            }
        }
        QList<Keg> pouredKegs;
        // Each event finds its keg by uuid and gives its volume back. Two pours of 0.5 from a keg
        // with 12.5 used leave 11.5. An event whose keg is not in the list is still marked
        // deleted.
        for (KegAction& action : actions) {
            for (Keg& keg : kegs) {
                if (keg.uuid != action.keg_uuid)
                    continue;
                keg.used_quantity -= action.quantity;
                keg.updated_at = time;
                keg.markChanged("used_quantity");
                break;
            }
            action.updated_at = time;
            action.deleted_at = time;
            action.markChanged("deleted_at");
        }
        // Collected only after the loop, when the used volumes are final; copying a keg earlier
        // would miss later pours.
        for (const Keg& keg : std::as_const(kegs)) {
            if (keg.isChanged("used_quantity"))
                pouredKegs << keg;
        }

        // Without events no keg was changed either, so there is nothing to save for both tables.
        if (!actions.isEmpty()) {
            tx.save(pouredKegs);
            tx.save(actions);
        }
        tx.save(items);
        tx.save(receipts);
        tx.signalTables({Keg::staticTableName, KegAction::staticTableName, ReceiptItem::staticTableName,
                         Receipt::staticTableName});
        return {};
    });
}
