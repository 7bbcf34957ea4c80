/*
 * Lowers a grouped row to a new count inside one transaction: the listed uuids are read, the live
 * pieces counted, the surplus turned into removed copies, and the order recalculated with those
 * copies laid over its rows. Nothing is saved until the checks and the recalculation are done. The
 * first uuid stands for the whole row: its item gives the order, the menu position and the receipt
 * that the later steps work on.
 */
#include "flows/receiptitem/downreceiptitemqtyflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

#include <cmath>

VL_REGISTER_FLOW(DownReceiptItemQtyFlow, "down_receipt_item_qty")

DownReceiptItemQtyFlow::DownReceiptItemQtyFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeReceiptItem(env, services, params, QStringLiteral("down_receipt_item_qty_flow"),
                         VL_FLOW_LOG("[FLOW][DOWNRECEIPTITEMQTY] status=error msg=")),
      reason_uuid(params.value(QStringLiteral("reason_uuid")).toString()),
      qty(doubleParam(params.value(QStringLiteral("qty")))),
      uuids(texts(params.value(QStringLiteral("uuids_array")).toArray()))
{
}

QList<ReceiptItem> DownReceiptItemQtyFlow::itemsToRemove(const QList<ReceiptItem>& items, qint64 count,
                                                         qint64 time) const
{
    // The pass for pieces not in work goes through the whole list before the in-work one starts,
    // and the count stops both: for [in work, new, new] and a count of 2, the two new pieces are
    // taken and the one in work stays.
    QList<ReceiptItem> taken;
    for (const bool inWork : {false, true}) {
        for (const ReceiptItem& item : items) {
            if (qint64(taken.size()) >= count)
                return taken;
            if (item.in_work != inWork)
                continue;
            ReceiptItem removed = item;
            removed.warehouse_writeoff_reason_uuid = reason_uuid;
            removed.in_work = false;
            removed.updated_at = time;
            removed.deleted_at = time;
            removed.markChanged("warehouse_writeoff_reason_uuid");
            removed.markChanged("in_work");
            removed.markChanged("deleted_at");
            taken << removed;
        }
    }
    return taken;
}

QFuture<QList<QJSValue>> DownReceiptItemQtyFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const QString title = FlowTexts::tr(FlowTexts::CannotEditOrderPlain);
        const ReceiptItem source =
            uuids.isEmpty() ? ReceiptItem() : logicService->receiptItem(uuids.first()).item().result();
        requireRule(BusinessAccessService::EditOrder, orderUuidOfItem(source), FlowTexts::CannotEditOrder);
        if (uuids.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::NoItemsToLower), QString());
        if (qty < 0)
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityNegative));
        // NaN gets past the check above, since comparing it with 0 is false, so it has to be
        // caught here before a count is worked out from it.
        if (!std::isfinite(qty))
            throw TextException(title, FlowTexts::tr(FlowTexts::QuantityInvalid));
        if (source.uuid.isEmpty())
            throw TextException(title, FlowTexts::tr(FlowTexts::ItemNotFound));
        if (logicService->menu(source.menu_id).menu().result().is_bulk)
            throw TextException(title, FlowTexts::tr(FlowTexts::LogicError));

        // Pieces already removed are not counted again.
        QList<ReceiptItem> live;
        for (const ReceiptItem& item : logicService->receiptItem(QString()).listByUuids(uuids).result()) {
            if (item.deleted_at == 0)
                live << item;
        }
        // A count at or above the live pieces removes none (also one beyond
        // a qint64's range).
        const double surplus = std::trunc(double(live.size()) - qty);
        // Five live pieces and a new quantity of 3 remove two. A quantity of 2.5 also removes two,
        // because the fraction is cut off, and leaves three.
        const qint64 count = surplus > 0 ? qint64(surplus) : 0;
        const qint64 time = now();
        const QList<ReceiptItem> removed = itemsToRemove(live, count, time);

        OrderContent content = recalculateOrder(orderUuidOfItem(source), removed, {}, source.menu_id, 0);
        // Has to follow the recalculation, whose items already include the removed copies, and
        // come before the saves, which write the receipt it marks.
        removeReceiptIfEmpty(source.receipt_uuid, time, content.items, content.receipts);
        saveOrder(tx, content.order, true);
        saveChangedReceipts(tx, content.receipts);
        saveChangedReceiptItems(tx, content.items);
        tx.signalTables({Receipt::staticTableName, ReceiptItem::staticTableName, Order::staticTableName});
        return {};
    });
}
