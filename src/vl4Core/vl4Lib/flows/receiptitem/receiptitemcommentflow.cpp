/*
 * Stamps the same comment and the same time on each receipt item found by the given uuids and
 * saves them together in one transaction. The rows are read first because the permission check
 * needs the order they belong to.
 */
#include "flows/receiptitem/receiptitemcommentflow.h"

#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(ReceiptItemCommentFlow, "change_receipt_item_comment")

ReceiptItemCommentFlow::ReceiptItemCommentFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("receipt_item_comment_flow"),
                VL_FLOW_LOG("[FLOW][RECEIPTITEMCOMMENT] status=error msg=")),
      comment(params.value(QStringLiteral("comment")).toString()),
      uuids(texts(params.value(QStringLiteral("uuids_array")).toArray()))
{
}

QFuture<QList<QJSValue>> ReceiptItemCommentFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // An empty uuid list skips the read, and the permission check then gets an empty order
        // uuid. Only after that check does the empty list end in the items-not-found message.
        QList<ReceiptItem> items =
            uuids.isEmpty() ? QList<ReceiptItem>() : logicService->receiptItem(QString()).listByUuids(uuids).result();
        requireRule(BusinessAccessService::EditOrder, items.isEmpty() ? QString() : orderUuidOfItem(items.first()),
                    FlowTexts::CannotEditOrder);
        if (uuids.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::ItemsNotFound), QString());
        const qint64 time = now();
        for (ReceiptItem& item : items) {
            item.comment = comment;
            item.updated_at = time;
            item.markChanged("comment");
        }
        tx.save(items);
        // Names the changed table so that its listeners can refresh.
        tx.signalTables({ReceiptItem::staticTableName});
        return {};
    });
}
