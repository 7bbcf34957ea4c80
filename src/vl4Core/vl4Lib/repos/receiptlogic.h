#pragma once

#include "entities/receipt.h"
#include "entities/receiptitem.h"

#include <QFuture>
#include <QList>
#include <QString>

// Reads one receipt and its items; made by LogicService::receipt.
class ReceiptLogic
{
public:
    explicit ReceiptLogic(const QString& uuid);

    // The receipt row, deleted or not; an invalid Receipt when none.
    QFuture<Receipt> receipt();
    // The live items of the stored receipt (also when the receipt is deleted).
    QFuture<QList<ReceiptItem>> items();
    // A receipt of the order for the legal entity and taxation, deleted ones
    // included (the reader's uuid is not used). An empty legal entity or
    // taxation matches a stored empty text and a stored NULL alike.
    QFuture<Receipt> search(const QString& orderUuid, const QString& legalEntityUuid, const QString& taxation);

private:
    QString m_uuid;
};
