#pragma once

#include "entities/menu.h"
#include "entities/nomenclature.h"
#include "flows/receiptitem/ichangereceiptitem.h"

#include <QJsonArray>

#include <optional>

// "create_receipt_item": adds one menu position to the terminal's current
// order. The item joins the order's sale receipt of the position's legal
// entity and taxation (a new receipt is made, or a deleted one brought back,
// when needed; a return receipt never takes sale items), gets its price, its
// marking statuses and its modifier rows, and the order is recalculated with
// the discounts it carries. A position sold from a keg draws the poured
// quantity from the keg and records a keg action.
//
// Params: "id" (menu position), "qty" (> 0), "is_mod", "markcode",
// "recipe_id", "mod_items" {"modItems": [...]}, "keg_uuid", "free_price",
// "receipt_item_uuid" (new uuid when missing; a given one names no stored
// row, or a live item of the current order, which is written again as the
// new item). Result: [false] on success, (message, description) on failure.
class CreateReceiptItemFlow : public IChangeReceiptItem
{
public:
    CreateReceiptItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    // Whether the given item uuid is the caller's to use in the order: it
    // names no stored row, or a live item of the order. An item of another
    // order (a paid one, say) or a removed item is not rewritten.
    bool isUuidOfOrder(const Order& order) const;
    // The order's sale receipt for the legal entity and taxation: a live one
    // first, then a deleted one (brought back); a new one when there is none.
    Receipt findOrCreateReceipt(FlowTransaction& tx, const Order& order, const Menu& menu, qint64 time);
    // That receipt when it is live: the only live one of the earliest creation
    // time; none when no live one fits or two share that time.
    std::optional<Receipt> liveReceiptFor(const Order& order, const Menu& menu) const;
    Receipt createReceipt(FlowTransaction& tx, const Order& order, const QString& taxation,
                          const QString& legalEntityUuid, qint64 time);
    ReceiptItem createReceiptItem(FlowTransaction& tx, const Order& order, const QString& receiptUuid,
                                  const Menu& menu, const Nomenclature& nomenclature, qint64 time);
    // The modifier rows of the item; adjusts its price and total by their sum.
    QList<ReceiptItemRecipeChange> buildRecipeChanges(ReceiptItem& item, qint64 time);

    int id;
    bool is_mod;
    QString markcode;
    double qty;
    int recipe_id;
    QJsonArray modItems;
    QString keg_uuid;
    int free_price;
    QString receipt_item_uuid;

    QString m_markcode;
    QString m_rrStatus;
    QString m_rrDescription;
    // The item's uuid was made here (none was given), so no row has it yet.
    bool m_newItemUuid = false;
};
