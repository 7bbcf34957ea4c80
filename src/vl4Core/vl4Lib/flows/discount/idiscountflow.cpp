/*
 * Holds the steps shared by the discount flows: finding the order, reading its content, spreading
 * a discount and saving the result. A flow keeps two versions of the rows, the stored ones and the
 * recalculated ones, and saveAndCommit() receives both. An item-level change goes through
 * readListed() and respread(), a receipt-level one through namedOrder(), storedContent() and
 * onReceipts(). The arithmetic of spreading is left to the math service; the code here decides
 * which rows and which discount it gets.
 */
#include "flows/discount/idiscountflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "models/discountmodel.h"
#include "repos/logicservice.h"
#include "services/mathcore/mathcoreservice.h"
#include "services/mathcore/money.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Replaces, in `rows`, the row with the uuid of each changed row; changed
// rows that are not in `rows` are left out.
template <class T>
void replaceByUuid(QList<T>& rows, const QList<T>& changed)
{
    for (const T& record : changed) {
        auto found = std::find_if(rows.begin(), rows.end(), [&](const T& row) { return row.uuid == record.uuid; });
        if (found != rows.end())
            *found = record;
    }
}

} // namespace

IDiscountFlow::IDiscountFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                             const FlowLogSite& log)
    : IChangeReceiptItem(env, services, params, name, log),
      orderUuid(textParam(params.value(QStringLiteral("order_uuid"))))
{
}

// The title comes from the caller, so the same two failures are reported under the name of the
// action the user tried.
Order IDiscountFlow::namedOrder(const char* title) const
{
    if (orderUuid.isEmpty())
        throw TextException(FlowTexts::tr(title), FlowTexts::tr(FlowTexts::NoCurrentOrder));
    const Order order = logicService->order(orderUuid).order().result();
    if (order.uuid.isEmpty())
        throw TextException(FlowTexts::tr(title), FlowTexts::tr(FlowTexts::OrderNotFound));
    return order;
}

// An order named in the parameters wins. Otherwise the first listed item decides, and items of
// other orders are later dropped by listedItems().
Order IDiscountFlow::orderOfItems(const QStringList& uuids) const
{
    QString uuid = orderUuid;
    if (uuid.isEmpty() && !uuids.isEmpty())
        uuid = orderUuidOfItem(logicService->receiptItem(uuids.first()).item().result());
    const Order order = uuid.isEmpty() ? Order() : logicService->order(uuid).order().result();
    if (order.uuid.isEmpty())
        throw TextException(FlowTexts::tr(FlowTexts::ItemsNotFound), QString());
    return order;
}

// Only full receipts and their items are read, while the recipe changes are read for the order
// without that filter.
OrderContent IDiscountFlow::storedContent(const Order& order) const
{
    OrderLogic reader = logicService->order(order.uuid);
    OrderContent content;
    content.order = order;
    content.receipts = reader.receipts(Receipt::TYPE_FULL).result();
    content.items = reader.items(Receipt::TYPE_FULL).result();
    content.recipeChanges = reader.receiptItemRecipeChange().result();
    return content;
}

// Reads the listed items afresh and keeps those that also occur in the order's content. An unknown
// uuid, or one from another order, is skipped silently; readListed() raises an error only if
// nothing is left.
QList<ReceiptItem> IDiscountFlow::listedItems(const OrderContent& content, const QStringList& uuids) const
{
    QSet<QString> live;
    for (const ReceiptItem& item : content.items)
        live.insert(item.uuid);
    QList<ReceiptItem> items;
    if (uuids.isEmpty())
        return items;
    for (const ReceiptItem& item : logicService->receiptItem(QString()).listByUuids(uuids).result()) {
        if (live.contains(item.uuid))
            items << item;
    }
    return items;
}

QList<ReceiptItemRecipeChange> IDiscountFlow::recipeChangesOf(const QList<ReceiptItem>& items) const
{
    QList<ReceiptItemRecipeChange> changes;
    for (const ReceiptItem& item : items) {
        // The flag on the item saves a query for each item without recipe changes.
        if (item.is_recipe_change)
            changes += logicService->receiptItem(item.uuid).receiptItemRecipeChanges().result();
    }
    return changes;
}

// Returns both the complete stored content and the listed part of it. The listed part holds just
// items and recipe changes, with no order or receipts, so a recalculation of it cannot touch other
// rows. The right to edit is checked before the content is read.
IDiscountFlow::Listed IDiscountFlow::readListed(const QStringList& uuids) const
{
    if (uuids.isEmpty())
        throw TextException(FlowTexts::tr(FlowTexts::ItemsNotFound), QString());
    const Order order = orderOfItems(uuids);
    requireRule(BusinessAccessService::EditOrder, order.uuid, FlowTexts::CannotEditOrderPlain);
    Listed listed;
    listed.stored = storedContent(order);
    listed.content.items = listedItems(listed.stored, uuids);
    if (listed.content.items.isEmpty())
        throw TextException(FlowTexts::tr(FlowTexts::ItemsNotFound), QString());
    listed.content.recipeChanges = recipeChangesOf(listed.content.items);
    return listed;
}

// Puts a discount back into the total and derives the price from it again: a total of 900 with a
// discount of 100 becomes 1000 with a discount of 0. The receipt-level and item-level amounts are
// separate, and only the chosen one is returned. Removed changes are left as they are.
void IDiscountFlow::returnDiscount(ReceiptItemRecipeChange& change, bool receiptLevel)
{
    if (change.is_removed)
        return;
    int& discount = receiptLevel ? change.discount_receipt_amount : change.discount_amount;
    // The sum is formed in 64 bits so that it cannot overflow before Money::toField() converts it.
    // It must come before the next line, since discount is a reference to the field that is
    // cleared there.
    change.total = Money::toField(qint64(change.total) + discount);
    discount = 0;
    change.price = Money::toField(Money::divide(change.total, change.quantity));
    change.markChanged("total");
    change.markChanged(receiptLevel ? "discount_receipt_amount" : "discount_amount");
    change.markChanged("price");
}

// Recovers the discount from what the receipts store, taking the first receipt that yields one. A
// listed discount is looked up by its id, so its present terms apply; a typed one is rebuilt from
// the stored percent or, failing that, the stored sum.
DiscountBase IDiscountFlow::receiptDiscountOf(const QList<Receipt>& receipts) const
{
    DiscountBase found;
    found.level = DiscountBase::ReceiptLevel;
    for (const Receipt& receipt : receipts) {
        if (receipt.discount_id != 0) {
            const Discount listed = discountModel ? discountModel->getById(receipt.discount_id) : Discount();
            if (listed.isValid())
                return listedDiscount(listed, DiscountBase::ReceiptLevel);
            // A receipt whose listed discount cannot be found is passed over, and its stored
            // percent and sum are not used instead.
            continue;
        }
        if (receipt.discount_base_percent != 0) {
            found.calcType = DiscountBase::CALC_PERCENT;
            found.percent = receipt.discount_base_percent;
            return found;
        }
        if (receipt.discount_base_sum != 0) {
            found.calcType = DiscountBase::CALC_SUM;
            found.sum = receipt.discount_base_sum;
            return found;
        }
    }
    return found;
}

// Lays the changed rows over the stored content and spreads the receipt discount again over all of
// it, because a new total on one item shifts the shares of the others.
OrderContent IDiscountFlow::respread(const OrderContent& stored, const QList<ReceiptItem>& changedItems,
                                     const QList<ReceiptItemRecipeChange>& changedChanges, bool wholeLists) const
{
    OrderContent content = stored;
    replaceByUuid(content.items, changedItems);
    replaceByUuid(content.recipeChanges, changedChanges);
    const DiscountBase discount = receiptDiscountOf(content.receipts);
    if (discount.isEmpty()) {
        // Without a receipt discount the other items are unaffected, so only the changed rows are
        // returned unless the caller wants complete lists. The order and receipts are the stored
        // ones in both cases.
        if (!wholeLists) {
            content.items = changedItems;
            content.recipeChanges = changedChanges;
        }
        return content;
    }
    OrderContentWithDiscount whole;
    static_cast<OrderContent&>(whole) = content;
    whole.discount = discount;
    return mathCoreService->recalculate(whole);
}

OrderContent IDiscountFlow::onReceipts(const OrderContent& stored, const DiscountBase& discount, int discountId) const
{
    OrderContentWithDiscount whole;
    static_cast<OrderContent&>(whole) = stored;
    whole.discount = discount;
    // The level is forced here, whatever the caller's discount says.
    whole.discount.level = DiscountBase::ReceiptLevel;
    OrderContent result = mathCoreService->recalculate(whole);
    // The id is set on the recalculated rows, on each receipt and on the order, so that all of
    // them name the same discount.
    for (Receipt& receipt : result.receipts) {
        receipt.discount_id = discountId;
        receipt.markChanged("discount_id");
    }
    result.order.discount_id = discountId;
    result.order.markChanged("discount_id");
    return result;
}

// Writes the rows by comparing them with the stored ones, then announces the four tables and
// commits. Callers must pass the content as it was read before the change, or the comparison loses
// its meaning.
void IDiscountFlow::saveAndCommit(FlowTransaction& tx, const OrderContent& rows, const OrderContent& stored)
{
    saveChangedReceiptItems(tx, rows.items, stored.items);
    if (!rows.recipeChanges.isEmpty())
        saveChangedRecipeChanges(tx, rows.recipeChanges, stored.recipeChanges);
    saveChangedReceipts(tx, rows.receipts, stored.receipts);
    saveOrder(tx, rows.order, stored.order);
    tx.signalTables({ReceiptItem::staticTableName, ReceiptItemRecipeChange::staticTableName, Receipt::staticTableName,
                     Order::staticTableName});
    tx.commit();
    // The order open in the program is replaced only after the commit, so a failed save does not
    // leave unsaved figures there. A different open order is not touched.
    if (env && !rows.order.uuid.isEmpty() && env->currentOrder.value().uuid == rows.order.uuid)
        env->currentOrder.setValue(rows.order);
}

DiscountBase IDiscountFlow::freeDiscount(const QString& type, double value, int level)
{
    DiscountBase discount;
    discount.calcType = type;
    discount.level = level;
    const bool percent = type == DiscountBase::CALC_PERCENT;
    // Percents are kept in hundredths and fractions are cut off, not rounded: 12.5 becomes 1250
    // and 12.345 becomes 1234. Any other type is a sum, where 150.9 becomes 150.
    const double amount = std::trunc(percent ? value * 100.0 : value);
    // The range is tested on the double, since converting NaN, infinity or a number too large for
    // int is undefined in C++.
    if (!std::isfinite(amount) || amount < std::numeric_limits<int>::min() || amount > std::numeric_limits<int>::max())
        throw TextException(FlowTexts::tr(FlowTexts::CannotApplyDiscount), FlowTexts::tr(FlowTexts::DiscountValueInvalid));
    (percent ? discount.percent : discount.sum) = int(amount);
    return discount;
}

// Percent and sum are copied without scaling, unlike in freeDiscount(), where the percent is
// multiplied by 100.
DiscountBase IDiscountFlow::listedDiscount(const Discount& discount, int level)
{
    DiscountBase base;
    base.calcType = discount.calc_type;
    base.percent = discount.percent;
    base.sum = discount.sum;
    base.level = level;
    return base;
}
