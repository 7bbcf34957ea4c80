#pragma once

#include "devices/kkt/tasks/sellrecord.h"

#include <QString>

namespace Kkt {

// One position of a receipt as the register registers it. Money in
// hundredths of the currency unit.
struct SellTaskItem : SellRecord
{
    SellTaskItem() : SellRecord(SellPosition) {}

    QString name;
    int price = 0;       // unit price
    int amount = 0;      // position sum
    bool isBulk = false; // sold by weight
    double quantity = 0;
    QString markcode;
    int measurementCode = 0;
    QString vat;
    int menuPrice = 0;
    int totalDiscount = 0;
    QString recipeName;
    // The online check of the marking code (empty when none).
    QString reqId;
    QString reqTimestamp;
    QString clVersion;
    QString clInst;
    int paymentObject = 0;
    bool horeca = false;

    // The industry requisite value of a marked position: "UUID=<reqId>&Time=<reqTimestamp>",
    // followed by "&Inst=<clInst>&Ver=<clVersion>" when either is known; empty without a
    // marking code or an online check.
    QString industryRequisiteValue() const;
};

} // namespace Kkt
