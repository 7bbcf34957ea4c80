#pragma once

#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"

#include <QList>
#include <QString>

// The discount handed to MathCoreService::recalculate.
struct AppliedDiscount
{
    // Levels of a discount.
    static constexpr int ItemLevel = 0;
    static constexpr int ReceiptLevel = 1;

    inline static const QString CALC_PERCENT = QStringLiteral("percent");
    inline static const QString CALC_SUM = QStringLiteral("sum");

    // "percent" applies `percent`; any other text, the empty one included,
    // applies `sum`. Empty means "no discount found" to the aggregations.
    QString calcType;
    // Hundredths of a percent (1000 = 10 %).
    int percent = 0;
    // Minor currency units.
    int sum = 0;
    // ReceiptLevel: spread across the receipts; ItemLevel: applied to the items.
    int level = ReceiptLevel;

    bool isEmpty() const { return calcType.isEmpty(); }
    bool isPercent() const { return calcType == CALC_PERCENT; }
};

// The content of one order, by value.
struct OrderContent
{
    Order order;
    QList<Receipt> receipts;
    QList<ReceiptItem> items;
    QList<ReceiptItemRecipeChange> recipeChanges;
};

// The argument of MathCoreService::recalculate: the content and the discount to apply.
struct OrderContentWithKey : OrderContent
{
    AppliedDiscount discount;
};

// Names the discount flows use for the same two types.
using DiscountBase = AppliedDiscount;
using OrderContentWithDiscount = OrderContentWithKey;
