/*
 * Puts one discount of the discount list on a whole order: the order is looked up and both rules
 * are asked before its content is read, then onReceipts() builds the discounted rows and
 * saveAndCommit() writes those that differ from the content read.
 */
#include "flows/discount/readydiscountreceiptflow.h"

#include "flows/flowtexts.h"
#include "repos/logicservice.h"

VL_REGISTER_FLOW(DiscountReceiptFlow, "change_discount_receipt")

DiscountReceiptFlow::DiscountReceiptFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IDiscountFlow(env, services, params, QStringLiteral("discount_receipt_flow"),
                    VL_FLOW_LOG("[FLOW][READYDISCOUNTRECEIPT] status=error msg=")),
      discountId(intParam(params.value(QStringLiteral("id"))))
{
}

QFuture<QList<QJSValue>> DiscountReceiptFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const Order order = namedOrder(FlowTexts::CannotApplyDiscountMark);
        requireRule(BusinessAccessService::EditOrder, order.uuid, FlowTexts::CannotEditOrderPlain);
        requireRule(BusinessAccessService::ApplyReadyDiscount, discountId, FlowTexts::CannotApplyDiscountMark);
        const Discount discount = logicService->discount(discountId).discount().result();
        const OrderContent stored = storedContent(order);
        // The untouched `stored` goes in twice, first as the base of the new rows and then as what
        // they are compared with, so it must stay as read.
        saveAndCommit(tx,
                      onReceipts(stored, listedDiscount(discount, DiscountBase::ReceiptLevel), discountId),
                      stored);
        return {};
    });
}
