#include "entities/receiptitemstatusat.h"

#include <QUuid>

ReceiptItemStatusAt::~ReceiptItemStatusAt() = default;

ReceiptItemStatusAt ReceiptItemStatusAt::startPreparing(const ReceiptItem& item, qint64 now)
{
    ReceiptItemStatusAt row;
    row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.receipt_item_uuid = item.uuid;
    row.created_by = item.created_by;
    row.preparing_at = now;
    row.created_at = now;
    row.updated_at = now;
    row.markChanged("receipt_item_uuid");
    row.markChanged("created_by");
    row.markChanged("preparing_at");
    return row;
}

void ReceiptItemStatusAt::markReady(qint64 now)
{
    ready_at = now;
    updated_at = now;
    markChanged("ready_at");
}

static const int receiptItemStatusAtMetaType = qRegisterMetaType<ReceiptItemStatusAt>();
static const int receiptItemStatusAtListMetaType = qRegisterMetaType<QList<ReceiptItemStatusAt>>();
