/*
 * Reads a booking and its table links by the uuid kept in the object, one bound SELECT per call.
 */
#include "repos/tablebookinglogic.h"

#include "repos/readerquery.h"

TableBookingLogic::TableBookingLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<TableBooking> TableBookingLogic::tableBooking()
{
    return ReaderQuery::one<TableBooking>(QStringLiteral("SELECT * FROM table_booking WHERE uuid = ?"),
                                          {ReaderQuery::text(m_uuid)});
}

// A link counts as live when deleted_at is NULL or an empty text.
QFuture<QList<TableBookingToTable>> TableBookingLogic::tableBookingsToTable()
{
    return ReaderQuery::list<TableBookingToTable>(
        QStringLiteral("SELECT * FROM table_booking_to_table"
                       " WHERE table_booking_uuid = ? AND (deleted_at IS NULL OR deleted_at = '')"),
        {ReaderQuery::text(m_uuid)});
}
