/*
 * Spreads one discount over an order held by value, and looks up the percent a client's discount
 * grants. recalculate() works in passes: it totals the bases of the live items, computes
 * provisional shares and their remainder against a target, then settles each item with its cap,
 * price and modifiers. A receipt-level discount is finally summed into the receipts and the order.
 * The passes share lists indexed like the items, so the item list must keep its order and size
 * throughout. Amounts are worked out in 64 bits and narrowed by Money::toField(), which throws
 * when one does not fit.
 */
#include "services/mathcore/mathcoreservice.h"

#include "appcore/appenv.h"
#include "entities/client.h"
#include "entities/discount.h"
#include "entities/discountstep.h"
#include "repos/logicservice.h"
#include "services/mathcore/money.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <algorithm>

MathCoreService::MathCoreService(AppEnv* env, LogicService* logic, QObject* parent)
    : IService(parent), m_env(env), m_logic(logic)
{
    // Without an environment both view models stay without a source and list nothing.
    if (m_env) {
        m_discountReceiptItemViewModel.setSourceModel(&m_env->discountModel);
        m_discountReceiptViewModel.setSourceModel(&m_env->discountModel);
    }
}

MathCoreService::~MathCoreService() = default;

void MathCoreService::run() {}

void MathCoreService::stop() {}

qint64 MathCoreService::maxDiscount(int menuId) const
{
    if (!m_env)
        return 10000;
    const Menu menu = m_env->menuModel.getById(menuId);
    if (menu.uuid.isEmpty())
        return 10000;
    // A limit of 12.5 percent becomes 1250, on the same scale as the 10000 returned above.
    return Money::hundredthsOfPercent(menu.max_discount_percent);
}

OrderContent MathCoreService::recalculate(const OrderContentWithKey& content) const
{
    OrderContent result = content;
    const AppliedDiscount& discount = content.discount;
    const bool receiptLevel = discount.level == AppliedDiscount::ReceiptLevel;
    const bool percent = discount.isPercent();
    QList<ReceiptItem>& items = result.items;
    QList<ReceiptItemRecipeChange>& changes = result.recipeChanges;

    const qsizetype count = items.size();
    // Both lists run parallel to items; a deleted item keeps 0 in them and so adds nothing to the
    // totals.
    QList<qint64> bases(count, 0);
    QList<qint64> shares(count, 0);
    QHash<QString, qint64> modifierTotals;

    // Bases: the amount each live item stands for before this discount.
    qint64 baseTotal = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const ReceiptItem& item = items.at(i);
        if (item.deleted_at != 0)
            continue;
        // Adding a modifier's two discounts back to its total restores its amount before
        // discounts, so applying a discount again does not compound with the previous one.
        qint64 modifiers = 0;
        if (item.is_recipe_change) {
            for (const ReceiptItemRecipeChange& change : changes) {
                if (change.receipt_item_uuid == item.uuid && change.deleted_at == 0)
                    modifiers += qint64(change.discount_amount) + change.total + change.discount_receipt_amount;
            }
        }
        modifierTotals.insert(item.uuid, modifiers);
        qint64 gross = Money::times(qint64(item.menu_price) + item.recipe_price, item.quantity);
        // A receipt-level discount works on what the item discount has left: price 500, quantity 2
        // and item discount 100 give 900 here, but 1000 at the item level.
        if (receiptLevel)
            gross -= item.discount_amount;
        bases[i] = modifiers + gross;
        baseTotal += bases[i];
    }
    // With nothing to spread over, the copy goes back with no record marked as changed.
    if (items.isEmpty() || baseTotal == 0)
        return result;

    // Shares before the remainder, and the target they should add up to.
    qint64 shareTotal = 0;
    qint64 liveItems = 0;
    // A receipt sum is split in proportion and truncated: 100 over bases 333, 333 and 334 gives 33
    // each, 99 in all, and the missing unit goes to the first item below.
    for (qsizetype i = 0; i < count; ++i) {
        if (items.at(i).deleted_at != 0)
            continue;
        ++liveItems;
        if (percent)
            shares[i] = Money::percentOf(bases[i], discount.percent);
        else if (receiptLevel)
            shares[i] = Money::mulDivTruncate(discount.sum, bases[i], baseTotal);
        else
            shares[i] = discount.sum;
        shareTotal += shares[i];
    }
    qint64 target = 0;
    if (percent)
        target = Money::percentOf(baseTotal, discount.percent);
    else if (receiptLevel)
        target = discount.sum;
    else
        target = qint64(discount.sum) * liveItems; // every live item receives the whole sum
    // Negative when rounding gave out too much: 10 % of three bases of 335 is 34 each, 102 in all,
    // against a target of 101, so the first item gives one unit back. It is 0 for an item-level
    // sum.
    qint64 diff = target - shareTotal;

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (qsizetype i = 0; i < count; ++i) {
        ReceiptItem& item = items[i];
        if (item.deleted_at != 0)
            continue;
        const qint64 base = bases.at(i);
        qint64 share = shares.at(i);

        // One unit of the remainder at most per item; the rest is dropped.
        if (diff >= 1 && share < base) {
            ++share;
            --diff;
        } else if (diff < 0 && share >= 1) {
            --share;
            ++diff;
        }

        const qint64 maxPercent = maxDiscount(item.menu_id);
        if (receiptLevel) {
            // The maximum covers both discounts together and is taken from the amount before the
            // item discount. With base 900, item discount 100 and a maximum of 15 %, the cap is
            // 150, so a share of 90 is cut to 50. The part cut off is not passed to other items.
            const qint64 cap = Money::percentOf(base + item.discount_amount, maxPercent);
            if (share + item.discount_amount > cap)
                share = cap - item.discount_amount;
            item.discount_receipt = Money::toField(share);
            item.markChanged("discount_receipt");
        } else {
            // The base has no discount taken off at this level; an existing receipt discount just
            // uses up part of the cap.
            const qint64 cap = Money::percentOf(base, maxPercent);
            if (share + item.discount_receipt > cap)
                share = cap - item.discount_receipt;
            item.discount_amount = Money::toField(share);
            item.markChanged("discount_amount");
            if (percent) {
                item.discount_base_percent = double(discount.percent);
                item.discount_base_sum = 0;
            } else {
                item.discount_base_sum = Money::toField(share);
                item.discount_base_percent = 0.0;
            }
            item.markChanged("discount_base_percent");
            item.markChanged("discount_base_sum");
        }
        const qint64 net = std::max<qint64>(0, base - share);
        item.total = Money::toField(net);
        // The unit price is worked back from the net, so it can be inexact: 1000 over quantity 3
        // gives 333.
        item.price = Money::isZeroQuantity(item.quantity) ? 0 : Money::toField(Money::divide(net, item.quantity));
        item.markChanged("total");
        item.markChanged("price");

        // The modifiers carry their part of the item's discount: the same
        // proportion of the share as their amount is of the item's base.
        const qint64 modifiers = modifierTotals.value(item.uuid);
        if (item.is_recipe_change && modifiers != 0) {
            for (ReceiptItemRecipeChange& change : changes) {
                if (change.receipt_item_uuid != item.uuid || change.is_removed)
                    continue;
                const qint64 own = qint64(change.discount_amount) + change.total + change.discount_receipt_amount;
                // Leaves out the modifier's item-level discount at the receipt level, as the
                // item's base does. A part of 200 in a base of 1000 carries 20 of a share of 100.
                const qint64 part = receiptLevel ? own - change.discount_amount : own;
                const qint64 modifierDiscount = Money::mulDivRoundHalfUp(part, share, base);
                if (receiptLevel) {
                    // The total must be set before the discount field is overwritten, because it
                    // adds the old discount back: total 180 with old discount 20 and new discount
                    // 30 becomes 170.
                    change.total = Money::toField(qint64(change.total) + change.discount_receipt_amount - modifierDiscount);
                    change.discount_receipt_amount = Money::toField(modifierDiscount);
                    change.markChanged("discount_receipt_amount");
                } else {
                    change.total = Money::toField(qint64(change.total) + change.discount_amount - modifierDiscount);
                    change.discount_amount = Money::toField(modifierDiscount);
                    change.markChanged("discount_amount");
                }
                if (!Money::isZeroQuantity(change.quantity))
                    change.price = Money::toField(Money::divide(change.total, change.quantity));
                change.markChanged("total");
                change.markChanged("price");
            }
        }
        item.updated_at = now;
    }

    // An item-level discount leaves the receipts and the order as they were.
    if (!receiptLevel)
        return result;

    for (Receipt& receipt : result.receipts) {
        // Summed from the settled item shares instead of taken from the requested sum, since caps
        // may have reduced them.
        qint64 sum = 0;
        for (const ReceiptItem& item : items) {
            if (item.receipt_uuid == receipt.uuid && item.deleted_at == 0)
                sum += item.discount_receipt;
        }
        receipt.discount_amount = Money::toField(sum);
        if (percent) {
            receipt.discount_base_percent = discount.percent;
            receipt.discount_base_sum = 0;
        } else {
            receipt.discount_base_sum = Money::toField(sum);
            receipt.discount_base_percent = 0;
        }
        receipt.updated_at = now;
        receipt.markChanged("discount_amount");
        receipt.markChanged("discount_base_percent");
        receipt.markChanged("discount_base_sum");
    }

    // Needs the receipt amounts set by the loop above, and counts just the live receipts of this
    // order.
    qint64 orderSum = 0;
    for (const Receipt& receipt : result.receipts) {
        if (receipt.order_uuid == result.order.uuid && receipt.deleted_at == 0)
            orderSum += receipt.discount_amount;
    }
    if (percent) {
        result.order.discount_base_percent = discount.percent;
        result.order.discount_base_sum = 0;
    } else {
        result.order.discount_base_sum = Money::toField(orderSum);
        result.order.discount_base_percent = 0;
    }
    result.order.updated_at = now;
    result.order.markChanged("discount_base_percent");
    result.order.markChanged("discount_base_sum");
    return result;
}

int MathCoreService::applyClientDiscount(const QString& clientUuid) const
{
    if (clientUuid.isEmpty() || !m_logic)
        return 0;
    // Each result() blocks until its lookup is done, as the next lookup needs an id from this one.
    const Client client = m_logic->client(clientUuid).client().result();
    if (client.uuid.isEmpty())
        return 0;
    const Discount discount = m_logic->discount(client.discount_id).discount().result();
    if (discount.id == 0 || discount.type != Discount::TYPE_CLIENT_SIMPLE)
        return 0;
    int percent = discount.percent;
    // A stepped discount keeps its own percent when no step is found for the amount spent.
    if (discount.is_steps) {
        const DiscountStep step =
            m_logic->discountStep(0).discountStepByAmount(discount.id, client.total_spent).result();
        if (step.id != 0)
            percent = step.percent;
    }
    return percent;
}
