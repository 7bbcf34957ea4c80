#pragma once

#include "devices/kkt/tasks/sellpayment.h"
#include "devices/kkt/tasks/sellrecord.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace Printing {
struct DocText;
}

namespace Kkt {

struct SellTaskItem;

// What a fiscal register needs to register one receipt of the local store:
// the payments by kind, the positions (items of one menu item at one price
// merged; weighed, recipe-changed and marked items on their own; a weighed
// position whose sum is not price times quantity split in two whose rounded
// products add up to the sum), the fiscal sign of the sale a return or a
// correction refers to, and the order number printed before the positions.
// Money in hundredths; conversions from the store's reals round half up.
//
// The caller sets the header fields, runs init() and waits for it without
// touching the object meanwhile; a SellTask then takes over the three lists.
// Records no sell task took over are freed with the object.
class PrintKktReceipt
{
public:
    PrintKktReceipt() = default;
    PrintKktReceipt(const PrintKktReceipt&) = delete;
    PrintKktReceipt& operator=(const PrintKktReceipt&) = delete;
    ~PrintKktReceipt();

    // Reads the store on the global pool (three statements, the uuids bound);
    // the future carries the DBException of a failed statement.
    QFuture<void> init();
    // The same reading at once on the calling thread (a pool thread that
    // would otherwise wait for init()); throws DBException.
    void readHere() { read(); }

    // Moves the three lists out (to the sell task); the object keeps none.
    QList<SellRecord*> takeItems();
    QList<Printing::DocText*> takePreItems();

    // The split of a weighed position whose amount differs from price times
    // quantity: two positions whose products, each rounded to hundredths as
    // the register rounds them (halves up, on the quantity to millionths, which
    // is the quantity the position carries), add up to the amount; false when
    // no pair of the prices one hundredth around
    // the unit price fits. The first quantity is the smallest in steps of 0.1
    // (0.01 below one unit) at which a pair fits; it is searched for, so the
    // time does not grow with the quantity.
    static bool splitWeighed(const SellTaskItem& item, SellTaskItem* first, SellTaskItem* second);

    QString receiptUuid;
    QString type;
    QString taxation;
    bool correction = false;
    QString operatorName;
    QString operatorVatin;
    int change = 0;
    bool horeca = false;
    bool printAttribute = true;
    QString baseReceiptUuid;
    QString orderNumber;
    QList<SellPayment> payments;
    QList<SellRecord*> items;
    QList<Printing::DocText*> preItems;

private:
    void read();
};

} // namespace Kkt
