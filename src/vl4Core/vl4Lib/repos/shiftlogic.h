#pragma once

#include "entities/order.h"
#include "entities/shift.h"

#include <QFuture>
#include <QList>
#include <QString>

// Reads one shift, its personal shifts and the numbers of orders and shifts;
// made by LogicService::shift (an empty uuid there stands for the current
// general shift) or LogicService::shiftByUuid. Order numbers are texts and
// compare as texts ("10" before "9"). No statement looks at an order's
// status: orders whose status is NULL count like any other.
class ShiftLogic
{
public:
    explicit ShiftLogic(const QString& uuid);

    // The numbers of the orders having an unpaid, live receipt of this shift,
    // one per order, in number order.
    QFuture<QList<QString>> numberOrdersWithUnpaidReceipt();
    // The numbers of this shift's unpaid, live orders (a NULL number as "").
    QFuture<QList<QString>> numberUnpaidOrders();
    // The number of the most recently created numbered order (of this shift
    // only when byShift; deleted ones too when withDeleted); "0" when none.
    QFuture<QString> maxOrderNumber(bool withDeleted, bool byShift);
    // The live order of this shift numbered one below the given order, or one
    // above when the given order holds the lowest number; invalid when none.
    QFuture<Order> previosOrder(const QString& orderUuid);
    // The shift row, whatever its type or state; an invalid Shift when none.
    QFuture<Shift> shift();
    // Every open shift whose parent is this shift.
    QFuture<QList<Shift>> personalShifts();
    // The number of the user's newest personal shift plus 1; 1 when none.
    QFuture<int> nextPersonalShiftNumber(int userId);
    // The number of the newest general shift plus 1; 1 when none.
    QFuture<int> nextGeneralShiftNumber();
    // The user's newest personal shift under this shift, open or closed.
    QFuture<Shift> personalByUserId(int userId);
    // The user's open personal shift under this shift; an invalid Shift when none.
    QFuture<Shift> openPersonalByUserId(int userId);
    // The newest general shift, open or closed.
    QFuture<Shift> lastGeneral();

private:
    QString m_uuid;
};
