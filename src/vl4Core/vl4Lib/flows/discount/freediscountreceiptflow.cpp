/*
 * Applies a discount typed in by the user to a whole order. run() finds the order, checks that it
 * may be edited, and has onReceipts() recalculate its stored content with the new discount before
 * saveAndCommit() writes the differences.
 */
#include "flows/discount/freediscountreceiptflow.h"

#include "flows/flowtexts.h"

VL_REGISTER_FLOW(FreeDiscountReceiptFlow, "change_free_discount_receipt")

FreeDiscountReceiptFlow::FreeDiscountReceiptFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IDiscountFlow(env, services, params, QStringLiteral("free_discount_receipt_flow"),
                    VL_FLOW_LOG("[FLOW][FREEDISCOUNTRECEIPT] status=error msg=")),
      type(textParam(params.value(QStringLiteral("type")))),
      value(doubleParam(params.value(QStringLiteral("value"))))
{
}

QFuture<QList<QJSValue>> FreeDiscountReceiptFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        // The order must be named in the parameters; there are no listed items to derive it from.
        const Order order = namedOrder(FlowTexts::CannotApplyDiscount);
        requireRule(BusinessAccessService::EditOrder, order.uuid, FlowTexts::CannotEditOrderPlain);
        // A value that does not fit is refused here, before the order's content is read.
        const DiscountBase discount = freeDiscount(type, value, DiscountBase::ReceiptLevel);
        const OrderContent stored = storedContent(order);
        // The id 0 marks the discount as typed in and replaces any listed discount on the receipts
        // and the order.
        saveAndCommit(tx, onReceipts(stored, discount, 0), stored);
        return {};
    });
}
