#pragma once

#include <QString>

// The manual receipts (table "receipt_manual"), received through the sync and
// stored as whole tables; the terminal does not interpret their type. The
// type codes are snake_case, unlike the camelCase ones of ReceiptFiscal.
class ReceiptManual
{
public:
    inline static const QString staticTableName = QStringLiteral("receipt_manual");
    inline static const QString TYPE_SELL = QStringLiteral("sell");
    inline static const QString TYPE_SELL_RETURN = QStringLiteral("sell_return");
    inline static const QString TYPE_BUY = QStringLiteral("buy");
    inline static const QString TYPE_BUY_RETURN = QStringLiteral("buy_return");
    inline static const QString TYPE_SELL_CORRECTION = QStringLiteral("sell_correction");
    inline static const QString TYPE_BUY_CORRECTION = QStringLiteral("buy_correction");
};
