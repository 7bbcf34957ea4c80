/*
 * Takes the receipt discount off a whole order. Each live item's total is built anew with only its
 * item discount deducted, then the receipts and the order lose their discount fields, and the rows
 * that differ are saved. When the undo rule refuses, the body looks at the client's discount
 * instead and either throws or ends without touching a row.
 */
#include "flows/discount/undodiscountreceiptflow.h"

#include "entities/client.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/mathcore/money.h"

VL_REGISTER_FLOW(UndoDiscountReceiptFlow, "undo_discount_receipt")

UndoDiscountReceiptFlow::UndoDiscountReceiptFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IDiscountFlow(env, services, params, QStringLiteral("undo_discount_receipt_flow"),
                    VL_FLOW_LOG("[FLOW][UNDODISCOUNTRECEIPT] status=error msg=")),
      isChangeClient(params.value(QStringLiteral("is_change_client")).toBool(false))
{
}

QFuture<QList<QJSValue>> UndoDiscountReceiptFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        const Order order = namedOrder(FlowTexts::CannotUndoDiscount);
        requireRule(BusinessAccessService::EditOrder, order.uuid, FlowTexts::CannotEditOrderPlain);
        if (!businessAccessService)
            throw TextException(FlowTexts::tr(FlowTexts::CannotUndoDiscount), FlowTexts::tr(FlowTexts::LogicError));
        // requireRule() would throw on a refusal at once; here a refusal still has to be weighed
        // against the client's discount, so the verdict is fetched directly.
        const BusinessAccessResult verdict =
            businessAccessService->check(BusinessAccessService::UndoDiscountReceipt, order.uuid);
        if (!verdict.allowed) {
            // No receipt discount of its own: perhaps the client's discount.
            const Client client = logicService->client(order.client_uuid).client().result();
            // Without a client no discount is looked up and the type stays empty, which leads to
            // the plain refusal below.
            const QString type = client.uuid.isEmpty()
                                     ? QString()
                                     : logicService->discount(client.discount_id).discount().result().type;
            if (type != Discount::TYPE_CLIENT_SIMPLE)
                throw TextException(FlowTexts::tr(FlowTexts::CannotUndoDiscount), verdict.message);
            // The caller has to say that the client is being changed; otherwise the refusal gets a
            // title of its own that names the client discount.
            if (!isChangeClient)
                throw TextException(FlowTexts::tr(FlowTexts::CannotUndoClientDiscount), verdict.message);
            // An empty list means success to the caller, and the frame commits a transaction that
            // wrote nothing.
            return {};
        }

        const OrderContent stored = storedContent(order);
        // A copy to change; `stored` stays as read, because saveAndCommit() finds the rows to
        // write by comparing the two.
        OrderContent rows = stored;
        const qint64 time = now();
        for (ReceiptItem& item : rows.items) {
            // A deleted item keeps its amounts and so stays equal to its stored row.
            if (item.deleted_at != 0)
                continue;
            // Mirror of the item undo: here the item discount stays deducted and the receipt share
            // is left out. With menu_price 1000, recipe_price 0, two units and discount_amount 150
            // the amount is 2000 - 150 = 1850. A recipe change whose total is 300 once its share
            // is returned makes it 2150, so the price is 1075. The sum is taken in 64 bits before
            // it is brought back to the field.
            qint64 amount = Money::times(qint64(item.menu_price) + item.recipe_price, item.quantity) - item.discount_amount;
            if (item.is_recipe_change) {
                for (ReceiptItemRecipeChange& change : rows.recipeChanges) {
                    if (change.receipt_item_uuid != item.uuid)
                        continue;
                    // Has to come before the addition, which needs the total with the receipt
                    // share already given back.
                    returnDiscount(change, true);
                    amount += change.total;
                }
            }
            item.discount_receipt = 0;
            item.updated_at = time;
            item.price = Money::toField(Money::divide(amount, item.quantity));
            item.total = Money::toField(amount);
            for (const char* field : {"discount_receipt", "price", "total"})
                item.markChanged(field);
        }
        // Every receipt of the content is cleared, since receiptDiscountOf() takes the discount
        // from the first receipt that still names one; a single receipt left over would bring it
        // back at the next respread().
        for (Receipt& receipt : rows.receipts) {
            receipt.discount_amount = 0;
            receipt.discount_id = 0;
            receipt.discount_base_percent = 0;
            receipt.discount_base_sum = 0;
            receipt.updated_at = time;
            for (const char* field : {"discount_amount", "discount_id", "discount_base_percent", "discount_base_sum"})
                receipt.markChanged(field);
        }
        // The order names the discount as well, so it is cleared together with its receipts.
        rows.order.discount_id = 0;
        rows.order.discount_base_percent = 0;
        rows.order.discount_base_sum = 0;
        for (const char* field : {"discount_id", "discount_base_percent", "discount_base_sum"})
            rows.order.markChanged(field);
        saveAndCommit(tx, rows, stored);
        return {};
    });
}
