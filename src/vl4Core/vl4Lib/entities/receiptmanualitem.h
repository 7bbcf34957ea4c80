#pragma once

#include <QString>

// The lines of the manual receipts (table "receipt_manual_item").
class ReceiptManualItem
{
public:
    inline static const QString staticTableName = QStringLiteral("receipt_manual_item");
};
