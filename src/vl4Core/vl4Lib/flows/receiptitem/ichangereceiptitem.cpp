/*
 * Shared steps for flows that change receipt items: load the order's rows, lay the caller's
 * changed rows over them, recalculate with the discount they carry, and save what differs from the
 * stored rows. A flow calls recalculateOrder first, may then drop an emptied receipt with
 * removeReceiptIfEmpty, and hands the content to the save methods; the recalculation itself writes
 * nothing. Orders, receipts, items and modifier rows can each be saved in two ways: against stored
 * rows the caller already holds, or against rows read at that moment.
 */
#include "flows/receiptitem/ichangereceiptitem.h"

#include "appcore/appenv.h"
#include "entities/recipechange.h"
#include "entities/recipechangeto.h"
#include "repos/logicservice.h"
#include "services/mathcore/mathcoreservice.h"
#include "services/mathcore/money.h"

#include <cmath>
#include <limits>

namespace {

// The items' average percent, when it is one: a stored percent that is no
// number or beyond an int (a broken row: NaN, 1e300, 2^32) gives none, instead
// of a conversion out of range and the garbage amounts it made.
bool averagePercent(double total, int count, int* percent)
{
    // Needs a count of at least 1, which the caller tests first. Both int limits are exact as
    // doubles, so the conversion below stays in range; it cuts toward zero, so 25 over 2 items
    // gives 12. On false, `*percent` is left untouched.
    const double average = total / count;
    if (!std::isfinite(average) || average < double(std::numeric_limits<int>::min())
        || average > double(std::numeric_limits<int>::max()))
        return false;
    *percent = int(average);
    return true;
}

// The records of `given` without a stored row of the same uuid that equals them.
template <class T>
QList<T> changedRecords(const QList<T>& given, const QList<T>& stored)
{
    QList<T> result;
    for (const T& record : given) {
        // A record that finds no stored row counts as new and is kept. The result keeps the order
        // of `given`.
        const T* match = nullptr;
        for (const T& row : stored) {
            if (row.uuid == record.uuid) {
                match = &row;
                break;
            }
        }
        if (match && match->deepEqual(record))
            continue;
        result.append(record);
    }
    return result;
}

template <class T>
QStringList uuidsOf(const QList<T>& records)
{
    QStringList uuids;
    uuids.reserve(records.size());
    for (const T& record : records)
        uuids << record.uuid;
    return uuids;
}

// Replaces the first record of `list` with the uuid of `record`, or appends it.
template <class T>
void layOver(QList<T>& list, const T& record, bool appendMissing)
{
    // The row is replaced whole, not merged field by field, so `record` must be complete: a field
    // left unset would wipe the loaded value.
    for (T& row : list) {
        if (row.uuid == record.uuid) {
            row = record;
            return;
        }
    }
    if (appendMissing)
        list.append(record);
}

} // namespace

// `env` may be null here; both models are then null too, and the discount lookups test for that
// before use.
IChangeReceiptItem::IChangeReceiptItem(AppEnv* env, const AppServices& services, const QJsonObject& params,
                                       const QString& name, const FlowLogSite& log)
    : FlowFrame(env, services, params, name, log),
      discountModel(env ? &env->discountModel : nullptr),
      syncModel(env ? &env->syncModel : nullptr)
{
}

void IChangeReceiptItem::saveOrder(FlowTransaction& tx, const Order& order, bool updateEnv)
{
    if (order.uuid.isEmpty())
        return;
    const Order stored = logicService->order(order.uuid).order().result();
    if (stored.uuid.isEmpty() || !stored.deepEqual(order))
        tx.save(order);
    // Done even when the row needed no write, so the terminal still gets this order as its current
    // one.
    if (updateEnv)
        tx.setCurrentOrderAfterCommit(order);
}

// Compares with a row the caller has already read and leaves the terminal's current order alone. A
// `stored` that is empty or belongs to another order makes the order count as changed.
void IChangeReceiptItem::saveOrder(FlowTransaction& tx, const Order& order, const Order& stored)
{
    if (order.uuid.isEmpty())
        return;
    if (stored.uuid != order.uuid || !stored.deepEqual(order))
        tx.save(order);
}

// `stored` must hold the rows as they were before the change, such as the snapshot
// recalculateOrder fills. A row missing from it is written even if nothing changed; a row that
// already carries the change is skipped and the change is lost.
void IChangeReceiptItem::saveChangedReceipts(FlowTransaction& tx, const QList<Receipt>& receipts,
                                             const QList<Receipt>& stored)
{
    tx.save(changedReceipts(receipts, stored));
}

void IChangeReceiptItem::saveChangedReceiptItems(FlowTransaction& tx, const QList<ReceiptItem>& items,
                                                 const QList<ReceiptItem>& stored)
{
    tx.save(changedReceiptItems(items, stored));
}

void IChangeReceiptItem::saveChangedRecipeChanges(FlowTransaction& tx, const QList<ReceiptItemRecipeChange>& changes,
                                                  const QList<ReceiptItemRecipeChange>& stored)
{
    tx.save(changedRecipeChanges(changes, stored));
}

// For callers without a snapshot: the stored rows are read here by the uuids of the given ones.
void IChangeReceiptItem::saveChangedReceipts(FlowTransaction& tx, const QList<Receipt>& receipts)
{
    tx.save(changedReceipts(receipts, storedByUuids<Receipt>(uuidsOf(receipts))));
}

void IChangeReceiptItem::saveChangedReceiptItems(FlowTransaction& tx, const QList<ReceiptItem>& items)
{
    tx.save(changedReceiptItems(items, storedByUuids<ReceiptItem>(uuidsOf(items))));
}

void IChangeReceiptItem::saveChangedRecipeChanges(FlowTransaction& tx, const QList<ReceiptItemRecipeChange>& changes)
{
    tx.save(changedRecipeChanges(changes, storedByUuids<ReceiptItemRecipeChange>(uuidsOf(changes))));
}

QList<Receipt> IChangeReceiptItem::changedReceipts(const QList<Receipt>& given, const QList<Receipt>& stored)
{
    return changedRecords(given, stored);
}

QList<ReceiptItem> IChangeReceiptItem::changedReceiptItems(const QList<ReceiptItem>& given,
                                                           const QList<ReceiptItem>& stored)
{
    return changedRecords(given, stored);
}

QList<ReceiptItemRecipeChange> IChangeReceiptItem::changedRecipeChanges(const QList<ReceiptItemRecipeChange>& given,
                                                                        const QList<ReceiptItemRecipeChange>& stored)
{
    return changedRecords(given, stored);
}

void IChangeReceiptItem::saveKeg(FlowTransaction& tx, const Keg& keg, bool skipSync)
{
    Q_UNUSED(skipSync)
    tx.save(keg);
}

void IChangeReceiptItem::saveKegActions(FlowTransaction& tx, const QList<KegAction>& actions, bool skipSync)
{
    Q_UNUSED(skipSync)
    QList<KegAction> valid;
    // An action without a uuid is left out rather than saved.
    for (const KegAction& action : actions) {
        if (!action.uuid.isEmpty())
            valid << action;
    }
    tx.save(valid);
}

bool IChangeReceiptItem::skipKegSync(const Keg& keg)
{
    Q_UNUSED(keg)
    return false;
}

OrderContent IChangeReceiptItem::recalculateOrder(const QString& orderUuid, const QList<ReceiptItem>& changedItems,
                                                  const QList<ReceiptItemRecipeChange>& changedRecipeChanges,
                                                  int menuId, int recipeId)
{
    return recalculateContent(orderUuid, logicService->order(orderUuid).order().result(), changedItems,
                              changedRecipeChanges, menuId, recipeId, nullptr);
}

// Works on the order as given, so fields the caller has changed but not saved are kept in the
// result. The items returned may be only the group and the changed rows, so do not take them for
// the whole order, for instance to decide whether a receipt is empty.
OrderContent IChangeReceiptItem::recalculateOrder(const Order& order, const QList<ReceiptItem>& changedItems,
                                                  const QList<ReceiptItemRecipeChange>& changedRecipeChanges,
                                                  int menuId, int recipeId, OrderContent* stored)
{
    return recalculateContent(order.uuid, order, changedItems, changedRecipeChanges, menuId, recipeId, stored, true);
}

OrderContent IChangeReceiptItem::recalculateContent(const QString& orderUuid, const Order& order,
                                                    const QList<ReceiptItem>& changedItems,
                                                    const QList<ReceiptItemRecipeChange>& changedRecipeChanges,
                                                    int menuId, int recipeId, OrderContent* stored,
                                                    bool changedRowsOnly)
{
    OrderLogic orderLogic = logicService->order(orderUuid);
    OrderContent content;
    content.order = order;
    content.receipts = orderLogic.receipts(Receipt::TYPE_FULL).result();
    if (changedRowsOnly && receiptDiscount(content.receipts).isEmpty()) {
        // No receipt discount: only a discount of the changed items' group
        // could change other rows. Without one, the group's items and the
        // changed rows are all the result can differ in.
        content.items = menuId != 0 ? orderLogic.items(Receipt::TYPE_FULL, menuId, recipeId).result()
                                    : QList<ReceiptItem>();
        // Laid over on a copy, because content.items must still be the stored rows when the
        // snapshot is taken below.
        QList<ReceiptItem> group = content.items;
        for (const ReceiptItem& item : changedItems)
            layOver(group, item, true);
        // Tested with the changes in place, since a changed or new item may itself bring the
        // discount. If there is one, the full load below replaces the items read here.
        if (menuId == 0 || itemDiscount(group, menuId, recipeId).isEmpty()) {
            content.recipeChanges = storedByUuids<ReceiptItemRecipeChange>(uuidsOf(changedRecipeChanges));
            if (stored)
                *stored = content;
            content.items = group;
            for (const ReceiptItemRecipeChange& change : changedRecipeChanges)
                layOver(content.recipeChanges, change, true);
            return content;
        }
    }
    content.items = orderLogic.items(Receipt::TYPE_FULL).result();
    content.recipeChanges = orderLogic.receiptItemRecipeChange().result();
    // The snapshot has to be taken before the changed rows are laid over. Taken later, it would
    // equal the result in those rows, and a save comparing the two would skip them.
    if (stored)
        *stored = content;
    for (const ReceiptItem& item : changedItems)
        layOver(content.items, item, true);
    for (const ReceiptItemRecipeChange& change : changedRecipeChanges)
        layOver(content.recipeChanges, change, true);

    if (menuId != 0) {
        const AppliedDiscount discount = itemDiscount(content.items, menuId, recipeId);
        if (!discount.isEmpty()) {
            OrderContentWithKey group;
            // Removed items stay out of the group, so a discount is worked out over the pieces
            // that remain.
            for (const ReceiptItem& item : content.items) {
                if (item.menu_id == menuId && item.recipe_id == recipeId && item.deleted_at == 0)
                    group.items << item;
            }
            for (const ReceiptItem& item : group.items) {
                if (!item.is_recipe_change)
                    continue;
                for (const ReceiptItemRecipeChange& change : content.recipeChanges) {
                    if (change.receipt_item_uuid == item.uuid)
                        group.recipeChanges << change;
                }
            }
            group.discount = discount;
            // Only items and modifier rows were put in the group, so only these are taken back;
            // the order and receipts in `content` stay as they are.
            const OrderContent recalculated = mathCoreService->recalculate(group);
            for (const ReceiptItem& item : recalculated.items)
                layOver(content.items, item, false);
            for (const ReceiptItemRecipeChange& change : recalculated.recipeChanges)
                layOver(content.recipeChanges, change, false);
        }
    }

    // Comes after the item discount, so that the receipt-level recalculation starts from items
    // that already carry their item-level amounts.
    const AppliedDiscount discount = receiptDiscount(content.receipts);
    if (discount.isEmpty())
        return content;
    OrderContentWithKey whole;
    // Copies just the OrderContent part; the discount belongs to the derived type and is set
    // separately.
    static_cast<OrderContent&>(whole) = content;
    whole.discount = discount;
    return mathCoreService->recalculate(whole);
}

// The first live item of the group with a valid discount_id decides at once, whatever the others
// carry. Otherwise the percents are averaged and the sums added up, and a usable percent wins over
// a sum.
AppliedDiscount IChangeReceiptItem::itemDiscount(const QList<ReceiptItem>& items, int menuId, int recipeId) const
{
    AppliedDiscount result;
    double percentTotal = 0.0;
    qint64 sumTotal = 0;
    int count = 0;
    for (const ReceiptItem& item : items) {
        if (item.menu_id != menuId || item.recipe_id != recipeId || item.deleted_at != 0)
            continue;
        if (item.discount_id != 0) {
            const Discount discount = discountModel ? discountModel->getById(item.discount_id) : Discount();
            if (discount.isValid()) {
                result.calcType = discount.calc_type;
                result.percent = discount.percent;
                result.sum = discount.sum;
                result.level = AppliedDiscount::ItemLevel;
                return result;
            }
            continue;
        }
        percentTotal += item.discount_base_percent;
        sumTotal += item.discount_base_sum;
        // Items with no percent count too: percents of 10, 10 and 0 average to 20 / 3, cut to 6.
        ++count;
    }
    int percent = 0;
    if (percentTotal != 0.0 && count >= 1 && averagePercent(percentTotal, count, &percent)) {
        result.calcType = AppliedDiscount::CALC_PERCENT;
        result.percent = percent;
        result.level = AppliedDiscount::ItemLevel;
    } else if (sumTotal != 0) {
        result.calcType = AppliedDiscount::CALC_SUM;
        result.sum = Money::toField(sumTotal);
        result.level = AppliedDiscount::ItemLevel;
    }
    return result;
}

// Follows the same order of choice as itemDiscount, but receipts without a percent or sum are not
// counted: 10 and 0 give 10 here, where two items would give 5.
AppliedDiscount IChangeReceiptItem::receiptDiscount(const QList<Receipt>& receipts) const
{
    AppliedDiscount result;
    double percentTotal = 0.0;
    qint64 sumTotal = 0;
    int count = 0;
    for (const Receipt& receipt : receipts) {
        if (receipt.discount_id != 0) {
            const Discount discount = discountModel ? discountModel->getById(receipt.discount_id) : Discount();
            if (discount.isValid()) {
                result.calcType = discount.calc_type;
                result.percent = discount.percent;
                result.sum = discount.sum;
                result.level = AppliedDiscount::ReceiptLevel;
                return result;
            }
            continue;
        }
        if (receipt.discount_base_percent != 0) {
            percentTotal += receipt.discount_base_percent;
            ++count;
        }
        if (receipt.discount_base_sum != 0) {
            sumTotal += receipt.discount_base_sum;
            ++count;
        }
    }
    if (percentTotal != 0.0 && count >= 1) {
        result.calcType = AppliedDiscount::CALC_PERCENT;
        result.percent = int(percentTotal / count);
        result.level = AppliedDiscount::ReceiptLevel;
    } else if (sumTotal != 0) {
        result.calcType = AppliedDiscount::CALC_SUM;
        result.sum = Money::toField(sumTotal);
        result.level = AppliedDiscount::ReceiptLevel;
    }
    return result;
}

// `items` must hold all live rows of the receipt, with the removals already marked, or a filled
// receipt would be taken for empty. True means the receipt was marked deleted in `receipts`;
// saving it is left to the caller.
bool IChangeReceiptItem::removeReceiptIfEmpty(const QString& receiptUuid, qint64 now, const QList<ReceiptItem>& items,
                                              QList<Receipt>& receipts)
{
    for (const ReceiptItem& item : items) {
        if (item.receipt_uuid == receiptUuid && item.deleted_at == 0)
            return false;
    }
    auto markDeleted = [now](Receipt& receipt) {
        receipt.discount_amount = 0;
        receipt.updated_at = now;
        receipt.deleted_at = now;
        receipt.markChanged("discount_amount");
        receipt.markChanged("deleted_at");
    };
    for (Receipt& receipt : receipts) {
        if (receipt.uuid == receiptUuid) {
            markDeleted(receipt);
            return true;
        }
    }
    // The receipt may not be among those loaded, so it is read and appended, which lets the
    // caller's save of `receipts` include it.
    Receipt stored = logicService->receipt(receiptUuid).receipt().result();
    if (stored.uuid.isEmpty())
        return false;
    markDeleted(stored);
    receipts.append(stored);
    return true;
}

// Points the modifier rows of `source` at `item` and prices them for its quantity. The copies keep
// their uuids, so saving them moves the rows instead of adding new ones. Nothing is saved here.
RepricedRecipeChanges IChangeReceiptItem::repriceRecipeChanges(const ReceiptItem& item, const ReceiptItem& source)
{
    RepricedRecipeChanges result;
    const QList<ReceiptItemRecipeChange> stored =
        logicService->receiptItem(source.uuid).receiptItemRecipeChanges().result();
    qint64 total = 0;
    for (const ReceiptItemRecipeChange& change : stored) {
        // Removed modifiers are returned as stored, still under their old item, and add nothing to
        // the total.
        if (change.is_removed) {
            result.changes << change;
            continue;
        }
        ReceiptItemRecipeChange copy = change;
        const RecipeChangeTo option = logicService->recipeChangeTo(change.recipe_change_to_id).recipeChangeTo().result();
        const RecipeChange group = logicService->recipeChange(QString()).byId(option.recipe_change_id).result();
        copy.receipt_item_uuid = item.uuid;
        // With a base_price of 50, an item quantity of 3 and a modifier quantity of 2, a "change"
        // group gives a price of 150 and a total of 300; other groups give 50 and 100.
        copy.price = group.type == QLatin1String("change") ? Money::toField(Money::times(change.base_price, item.quantity))
                                                           : change.base_price;
        copy.total = Money::toField(Money::times(copy.price, change.quantity));
        // The old discount amounts were worked out for the old price, so they are cleared.
        copy.discount_amount = 0;
        copy.discount_receipt_amount = 0;
        copy.markChanged("receipt_item_uuid");
        copy.markChanged("price");
        copy.markChanged("total");
        copy.markChanged("discount_amount");
        copy.markChanged("discount_receipt_amount");
        result.changes << copy;
        total += copy.total;
    }
    result.total = Money::toField(total);
    return result;
}
