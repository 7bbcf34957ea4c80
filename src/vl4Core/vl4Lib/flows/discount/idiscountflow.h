#pragma once

#include "flows/receiptitem/ichangereceiptitem.h"
#include "services/mathcore/ordercontent.h"

#include <QList>
#include <QString>
#include <QStringList>

// Base of the discount flows. Every one of them acts on the order its
// arguments name ("order_uuid"; the item flows may name it through their
// first listed item instead), judged and changed as stored, never on the
// order that happens to be current on this terminal. Its body runs in one
// transaction: read the order's content, change it, save the rows that differ
// from the stored ones with their outbox rows, commit, signal the order's
// tables; the terminal's copy of the current order follows only when it is
// the same order.
class IDiscountFlow : public IChangeReceiptItem
{
protected:
    IDiscountFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                  const FlowLogSite& log);

    // The order named by "order_uuid", as stored. Throws TextException(title,
    // "Заказ не выбран") without one, (title, "Заказ не найден") when the store
    // does not hold it.
    Order namedOrder(const char* title) const;
    // The order of the listed items: the one "order_uuid" names, else the
    // order of the first listed item. Throws "Не найдены позиции" when no
    // order can be found.
    Order orderOfItems(const QStringList& uuids) const;
    // The stored content of the order: its live full receipts, their live
    // items and the items' live recipe changes.
    OrderContent storedContent(const Order& order) const;
    // The listed items that are live items of the content, in the store's order.
    QList<ReceiptItem> listedItems(const OrderContent& content, const QStringList& uuids) const;
    // The live recipe changes of the items that carry them, item by item.
    QList<ReceiptItemRecipeChange> recipeChangesOf(const QList<ReceiptItem>& items) const;

    // What the item flows work on: the order of the listed items (after the
    // order edit rule allowed changing it), its stored content, and the listed
    // items with their recipe changes. Throws "Не найдены позиции" when none
    // of the listed items is a live item of the order.
    struct Listed
    {
        OrderContent stored;
        OrderContentWithDiscount content;
    };
    Listed readListed(const QStringList& uuids) const;

    // Gives a recipe change's discount back to its total (the item-level
    // discount_amount or the receipt-level discount_receipt_amount) and prices
    // it again; a removed recipe change keeps its amounts.
    static void returnDiscount(ReceiptItemRecipeChange& change, bool receiptLevel);

    // The receipt discount of the order, read back from its receipts: the
    // first receipt that names a discount of the list (by id), a base percent
    // or a base sum yields it; empty when none does.
    DiscountBase receiptDiscountOf(const QList<Receipt>& receipts) const;
    // The rows to save after item rows changed: the content with the changed
    // rows laid over it and its receipt discount spread again; without a
    // receipt discount the changed rows (or, with `wholeLists`, the content's
    // lists) and the stored receipts and order.
    OrderContent respread(const OrderContent& stored, const QList<ReceiptItem>& changedItems,
                          const QList<ReceiptItemRecipeChange>& changedChanges, bool wholeLists) const;

    // The content with a receipt discount spread over its items and summed
    // into its receipts and order, which then name the discount by its id (0
    // for a free discount).
    OrderContent onReceipts(const OrderContent& stored, const DiscountBase& discount, int discountId) const;

    // Writes the rows that differ from `stored` with their outbox rows,
    // commits, and signals the order's tables; then the terminal's current
    // order follows when it is this order.
    void saveAndCommit(FlowTransaction& tx, const OrderContent& rows, const OrderContent& stored);

    // A free discount typed in: "percent" takes a whole percent times 100
    // (`value` in percent), any other type a sum (`value` in minor units);
    // both truncated toward zero. Throws when the value is out of range.
    static DiscountBase freeDiscount(const QString& type, double value, int level);
    // A discount of the list, as stored.
    static DiscountBase listedDiscount(const Discount& discount, int level);

    QString orderUuid;
};
