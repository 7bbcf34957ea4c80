#pragma once

#include "entities/receiptpayment.h"

#include <QFuture>
#include <QString>

// Reads one receipt payment; made by LogicService::receiptPayment.
class ReceiptPaymentLogic
{
public:
    explicit ReceiptPaymentLogic(const QString& uuid);

    // The payment row, deleted or not; an invalid ReceiptPayment when none.
    QFuture<ReceiptPayment> receiptPayment();

private:
    QString m_uuid;
};
