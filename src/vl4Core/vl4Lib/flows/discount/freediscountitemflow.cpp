/*
 * Applies a discount typed in by the user to chosen items of one order. run() lets readListed()
 * check and load the items, has the math service recalculate just those, and passes the result to
 * respread(), so that a discount on the whole receipt is shared out again over the new totals.
 * saveAndCommit() then stores the outcome against the rows read at the start.
 */
#include "flows/discount/freediscountitemflow.h"

#include "services/mathcore/mathcoreservice.h"

VL_REGISTER_FLOW(FreeDiscountItemFlow, "change_free_discount_receipt_item")

FreeDiscountItemFlow::FreeDiscountItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IDiscountFlow(env, services, params, QStringLiteral("free_discount_item_flow"),
                    VL_FLOW_LOG("[FLOW][FREEDISCOUNTITEM] status=error msg=")),
      type(textParam(params.value(QStringLiteral("type")))),
      value(intParam(params.value(QStringLiteral("value")))),
      uuids(texts(params.value(QStringLiteral("uuids_array")).toArray()))
{
}

QFuture<QList<QJSValue>> FreeDiscountItemFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Listed listed = readListed(uuids);
        // A whole percent is turned into hundredths here, so a value of 10 becomes 1000.
        listed.content.discount = freeDiscount(type, value, DiscountBase::ItemLevel);
        OrderContent changed = mathCoreService->recalculate(listed.content);
        // A typed discount has no entry in the discount list, so an id left from an earlier listed
        // discount must be cleared.
        for (ReceiptItem& item : changed.items) {
            item.discount_id = 0;
            item.markChanged("discount_id");
        }
        // The last argument limits the save to the changed items when the receipts carry no
        // discount of their own.
        saveAndCommit(tx, respread(listed.stored, changed.items, changed.recipeChanges, false), listed.stored);
        return {};
    });
}
