#pragma once

// The positions of a receipt with the sums an order leaves (a weighed split,
// three portions less a discount, a weight of three decimals, a price that
// 57 x 0.01 would not give to the last bit) and what a
// register library's JSON document must carry of them: each position's unit
// price, quantity, sum and discount in currency units, a weighed one not
// counted in pieces, and the total and payments to the kopeck.

#include "testsale.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>

struct JsonPosition
{
    const char* name;
    int price;
    double quantity;
    int amount;
    int discount;
    bool bulk;
    double unitPrice;
    double sum;
    double infoDiscount;
};

inline const JsonPosition jsonPositions[] = {
    {"Сёмга", 30029, 0.01, 300, 3, true, 300.29, 3.0, 0.03},
    {"Сёмга", 30030, 0.323, 9700, 97, true, 300.3, 97.0, 0.97},
    {"Борщ", 33333, 3, 99999, 5001, false, 333.33, 999.99, 50.01},
    {"Сыр", 20000, 1.234, 24680, 0, true, 200.0, 246.8, 0.0},
    {"Хлеб", 57, 1, 57, 0, false, 0.57, 0.57, 0.0}, // 57 x 0.01 is 0.5700000000000001
};

// The positions, paid 1000.00 in cash and the rest by card.
inline void addJsonPositions(Sale& sale)
{
    for (const JsonPosition& p : jsonPositions) {
        auto* item = position(QString::fromUtf8(p.name), p.price, p.quantity, QStringLiteral("vat10"));
        item->amount = p.amount;
        item->totalDiscount = p.discount;
        item->isBulk = p.bulk;
        sale.items << item;
    }
    sale.pay(0, 100000).pay(1, 34736);
}

inline void expectJsonPositions(const QJsonObject& document)
{
    const QJsonArray items = document.value("items").toArray();
    ASSERT_EQ(items.size(), qsizetype(std::size(jsonPositions)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const JsonPosition& p = jsonPositions[i];
        const QJsonObject item = items.at(i).toObject();
        SCOPED_TRACE(QJsonDocument(item).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(item.value("price").toDouble(), p.unitPrice);
        EXPECT_EQ(item.value("quantity").toDouble(), p.quantity);
        EXPECT_EQ(item.value("amount").toDouble(), p.sum);
        EXPECT_EQ(item.value("infoDiscountAmount").toDouble(), p.infoDiscount);
        EXPECT_EQ(item.value("piece").toBool(), !p.bulk);
    }
    // 3.00 + 97.00 + 999.99 + 246.80 + 0.57
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(text.contains("\"total\":1347.36")) << text.constData();
    EXPECT_TRUE(text.contains("\"payments\":[{\"sum\":1000,\"type\":\"0\"},{\"sum\":347.36,\"type\":\"1\"}]"))
        << text.constData();
}
