#pragma once

#include "entities/kegaction.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"

#include <QFuture>
#include <QList>
#include <QString>

// Reads one receipt item and what hangs on it; made by
// LogicService::receiptItem.
class ReceiptItemLogic
{
public:
    explicit ReceiptItemLogic(const QString& uuid);

    // The item row, deleted or not; an invalid ReceiptItem when none.
    QFuture<ReceiptItem> item();
    // The items whose uuid is in the list, deleted ones included, each once,
    // in the store's order (the reader's uuid is not used).
    QFuture<QList<ReceiptItem>> listByUuids(const QList<QString>& uuids);
    // A keg action of the item (deleted ones included); invalid when none.
    QFuture<KegAction> kegAction();
    // The live recipe changes of the item.
    QFuture<QList<ReceiptItemRecipeChange>> receiptItemRecipeChanges();

private:
    QString m_uuid;
};
