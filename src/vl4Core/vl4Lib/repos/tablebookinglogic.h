#pragma once

#include "entities/tablebooking.h"
#include "entities/tablebookingtotable.h"

#include <QFuture>
#include <QList>
#include <QString>

// Reads one table booking and its tables; made by LogicService::tableBooking.
class TableBookingLogic
{
public:
    explicit TableBookingLogic(const QString& uuid);

    // The booking row, deleted or not; an invalid TableBooking when none.
    QFuture<TableBooking> tableBooking();
    // The live links of the booking to its tables.
    QFuture<QList<TableBookingToTable>> tableBookingsToTable();

private:
    QString m_uuid;
};
