#pragma once

#include "entities/receiptitem.h"

#include <QFuture>
#include <QList>
#include <QString>

// The kitchen ticket of one department: the items of one order that go to
// that department's kitchen, or — with `deleted` set — the items removed
// from the order after they were sent, which the kitchen must stop.
struct KitchenTicket
{
    QString orderUuid;
    int departmentId = 0;
    QString departmentName;
    bool deleted = false;
    QList<ReceiptItem> items;
};

// What a print service offers for kitchen tickets. The in-work flow looks for
// it on the print service it is given (a print service that does not offer it
// has no kitchen printer).
class IKitchenTicketPrinter
{
public:
    virtual ~IKitchenTicketPrinter() = default;

    // Whether some configured printer accepts the ticket.
    virtual bool canPrintKitchenTicket(const KitchenTicket& ticket) = 0;
    // Prints the ticket; the future fails with an AppException (a
    // TextException with the printer's texts) when it was not printed.
    virtual QFuture<void> printKitchenTicket(const KitchenTicket& ticket) = 0;
};
