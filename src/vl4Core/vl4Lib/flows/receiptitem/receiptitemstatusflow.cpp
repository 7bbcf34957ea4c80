#include "flows/receiptitem/receiptitemstatusflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/kitchengrouping.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"

VL_REGISTER_FLOW(ReceiptItemStatusFlow, "receipt_item_status")

ReceiptItemStatusFlow::ReceiptItemStatusFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QString(),
                VL_FLOW_LOG("[FLOW][RECEIPTITEMSTATUS] status=error msg=", 3, true)),
      uuid(params.value(QStringLiteral("uuid")).toString()),
      receipt_uuid(params.value(QStringLiteral("receipt_uuid")).toString()),
      menu_id(params.value(QStringLiteral("menu_id")).toInt(0))
{
}

void ReceiptItemStatusFlow::applyNextStatus(ReceiptItem& item, ReceiptItemStatusAt& record, qint64 now) const
{
    if (item.status == ReceiptItemStatus::PENDING_STATUS) {
        item.status = ReceiptItemStatus::PREPARING_STATUS;
        item.updated_at = now;
        item.markChanged("status");
        record = ReceiptItemStatusAt::startPreparing(item, now);
        return;
    }
    if (item.status == ReceiptItemStatus::PREPARING_STATUS) {
        item.status = ReceiptItemStatus::READY_STATUS;
        item.updated_at = now;
        item.markChanged("status");
        record = ReaderQuery::one<ReceiptItemStatusAt>(ReceiptItemStatusAt::selectByItemSql,
                                                      {ReaderQuery::text(item.uuid)})
                     .result();
        if (record.uuid.isEmpty()) {
            // No row of the start of work (made elsewhere, or lost): the ready
            // time is recorded all the same, with an unknown start.
            record.uuid = newUuid();
            record.receipt_item_uuid = item.uuid;
            record.created_by = item.created_by;
            record.created_at = now;
            record.markChanged("receipt_item_uuid");
            record.markChanged("created_by");
        }
        record.markReady(now);
    }
}

QList<ReceiptItem> ReceiptItemStatusFlow::rowItems(const ReceiptItem& item) const
{
    const QString orderUuid = logicService->receipt(item.receipt_uuid).receipt().result().order_uuid;
    if (orderUuid.isEmpty())
        return {item};
    // The items of the order listed with the same row key as the item: the
    // row the kitchen screens show (an item that stands alone has its own key).
    static const QString sql = QStringLiteral("SELECT ri.* FROM receipt_item ri"
                                              " JOIN receipt r ON r.uuid = ri.receipt_uuid%1"
                                              " WHERE r.order_uuid = ? AND ri.uuid != ? AND %2"
                                              " AND (%3) IS (SELECT %3 FROM receipt_item ri"
                                              " JOIN receipt r ON r.uuid = ri.receipt_uuid%1 WHERE ri.uuid = ?)"
                                              " ORDER BY ri.created_at, ri.uuid")
                                   .arg(KitchenGrouping::joins(), KitchenGrouping::listed(),
                                        KitchenGrouping::rowKey());
    QList<ReceiptItem> items =
        ReaderQuery::list<ReceiptItem>(sql, {orderUuid, item.uuid, item.uuid}).result();
    items.prepend(item);
    return items;
}

QFuture<QList<QJSValue>> ReceiptItemStatusFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const bool grouping = env->terminalConfig.value().is_group_receipt_item;
        const ReceiptItem item = logicService->receiptItem(uuid).item().result();
        if (item.uuid.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::ItemNotFound), QString());

        const QList<ReceiptItem> targets = grouping ? rowItems(item) : QList<ReceiptItem>{item};

        const qint64 time = now();
        QList<ReceiptItem> changedItems;
        QList<ReceiptItemStatusAt> records;
        for (ReceiptItem target : targets) {
            const QString before = target.status;
            ReceiptItemStatusAt record;
            applyNextStatus(target, record, time);
            if (!record.uuid.isEmpty())
                records << record;
            if (target.status != before)
                changedItems << target;
        }
        tx.save(changedItems);
        tx.save(records);
        tx.signalTables({ReceiptItem::staticTableName, ReceiptItemStatusAt::staticTableName});
        return {};
    });
}
