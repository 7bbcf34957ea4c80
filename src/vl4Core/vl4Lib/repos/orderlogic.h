#pragma once

#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"
#include "entities/tablebooking.h"

#include <QFuture>
#include <QList>
#include <QString>

// Reads one order and what hangs on it; made by LogicService::order. No
// statement here looks at the order's status: an order whose status is NULL
// is found like any other.
class OrderLogic
{
public:
    explicit OrderLogic(const QString& uuid);

    // The order row, deleted or not; an invalid Order when none.
    QFuture<Order> order();
    // Whether the order has receipt items still to send to the kitchen: not
    // deleted (or deleted with a write-off reason), on a menu position with a
    // department, not yet in work.
    QFuture<bool> haveItemsForWork();
    // The live receipts of the given type of the stored order.
    QFuture<QList<Receipt>> receipts(const QString& type);
    // The live items of the order's receipts of the given type (a deleted
    // receipt's live items included).
    QFuture<QList<ReceiptItem>> items(const QString& type);
    // The same, of one menu position and recipe (no recipe and 0 alike).
    QFuture<QList<ReceiptItem>> items(const QString& type, int menuId, int recipeId);
    // The kegs poured into live items of the order, one entry per keg action.
    QFuture<QList<Keg>> kegs();
    // The keg actions of live items of the order.
    QFuture<QList<KegAction>> kegActions();
    // The live recipe changes of live items of the order's receipts.
    QFuture<QList<ReceiptItemRecipeChange>> receiptItemRecipeChange();
    // The live table booking opened into the order; invalid when none.
    QFuture<TableBooking> tableBooking();

private:
    QString m_uuid;
};
