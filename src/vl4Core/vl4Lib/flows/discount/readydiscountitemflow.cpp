/*
 * Puts one discount of the discount list on chosen items. The listed items come from readListed()
 * with their recipe changes, are priced again at item level by the math service, held to the
 * minimum price and marked with the discount's id; respread() then shares the receipt discount out
 * over the new totals before saving.
 */
#include "flows/discount/readydiscountitemflow.h"

#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/mathcore/mathcoreservice.h"
#include "services/mathcore/money.h"

VL_REGISTER_FLOW(ReadyDiscountItemFlow, "change_discount_receipt_item")

ReadyDiscountItemFlow::ReadyDiscountItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IDiscountFlow(env, services, params, QStringLiteral("ready_discount_item_flow"),
                    VL_FLOW_LOG("[FLOW][READYDISCOUNTITEM] status=error msg=")),
      discountId(intParam(params.value(QStringLiteral("id")))),
      uuids(texts(params.value(QStringLiteral("uuids_array")).toArray()))
{
}

QFuture<QList<QJSValue>> ReadyDiscountItemFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        Listed listed = readListed(uuids);
        // Comes after readListed(), which has asked the edit rule for the order, so only the
        // discount itself is left to judge.
        requireRule(BusinessAccessService::ApplyReadyDiscount, discountId, FlowTexts::CannotApplyDiscountMark);
        const Discount discount = logicService->discount(discountId).discount().result();
        listed.content.discount = listedDiscount(discount, DiscountBase::ItemLevel);
        OrderContent changed = mathCoreService->recalculate(listed.content);
        for (ReceiptItem& item : changed.items) {
            // Each item keeps to its own menu position's minimum price.
            const int minPrice = logicService->menu(item.menu_id).menu().result().min_price;
            // The minimum holds for the whole line: with min_price 500 and two units the total
            // must reach 1000, so 999 is refused and 1000 passes. One failing item refuses all of
            // them, because nothing is saved before the loop ends.
            if (Money::times(minPrice, item.quantity) > item.total)
                throw TextException(FlowTexts::tr(FlowTexts::CannotApplyDiscount),
                                    FlowTexts::tr(FlowTexts::PriceBelowMinimum));
            item.discount_id = discountId;
            item.markChanged("discount_id");
        }
        saveAndCommit(tx, respread(listed.stored, changed.items, changed.recipeChanges, false), listed.stored);
        return {};
    });
}
