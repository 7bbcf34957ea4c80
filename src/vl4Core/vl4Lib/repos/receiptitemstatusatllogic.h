#pragma once

#include "entities/receiptitemstatusat.h"

#include <QFuture>
#include <QString>

// Reads one status-time record of a receipt item by its own uuid; made by
// LogicService::receiptItemStatusAt.
class ReceiptItemStatusAtlLogic
{
public:
    explicit ReceiptItemStatusAtlLogic(const QString& uuid);

    // The receipt_item_status_at row whose own uuid is the reader's; an
    // invalid record when none.
    QFuture<ReceiptItemStatusAt> itemStatusAt();

private:
    // A copy: the reader never depends on the caller's text staying alive.
    QString m_uuid;
};
