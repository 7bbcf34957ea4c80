/*
 * Answers questions about shifts and their orders, each with one SELECT run through ReaderQuery.
 * The uuid given at construction plays two parts: it is the shift that orders and receipts belong
 * to, or the parent under which personal shifts are sought. The readers of the next shift numbers
 * and of the last general shift do not use it. Where one row out of several is wanted, the newest
 * by created_at is usually taken.
 */
#include "repos/shiftlogic.h"

#include "repos/readerquery.h"

namespace {

// A NULL number becomes an empty text, so an order without a number still has its place in the
// list.
QString numberText(const QVariant& number)
{
    return number.isNull() ? QStringLiteral("") : number.toString();
}

// A stored 41 gives 42; a NULL or a text that is no number converts to 0 and so gives 1.
int nextNumber(const QVariant& number)
{
    return number.toInt() + 1;
}

} // namespace

ShiftLogic::ShiftLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<QList<QString>> ShiftLogic::numberOrdersWithUnpaidReceipt()
{
    // Grouping by order gives one number for an order with several unpaid receipts, and the inner
    // join leaves out receipts whose order is not stored. A NULL is_paid counts as unpaid.
    return ReaderQuery::values<QString>(QStringLiteral("SELECT o.number AS number FROM receipt r"
                                                       " JOIN `order` o ON o.uuid = r.order_uuid"
                                                       " WHERE IFNULL(r.is_paid, 0) = 0 AND r.deleted_at IS NULL"
                                                       " AND r.shift_uuid = ?"
                                                       " GROUP BY r.order_uuid ORDER BY o.number ASC"),
                                        {ReaderQuery::text(m_uuid)}, QStringLiteral("number"), numberText);
}

// Looks at the order's own is_paid flag and not at its receipts, so the result can differ from
// that of numberOrdersWithUnpaidReceipt.
QFuture<QList<QString>> ShiftLogic::numberUnpaidOrders()
{
    return ReaderQuery::values<QString>(QStringLiteral("SELECT number FROM `order`"
                                                       " WHERE shift_uuid = ? AND deleted_at IS NULL"
                                                       " AND IFNULL(is_paid, 0) = 0"),
                                        {ReaderQuery::text(m_uuid)}, QStringLiteral("number"), numberText);
}

// The number comes from the newest order by created_at, not from a comparison of numbers: if 12
// was created before 3, the result is "3". Orders without a number are passed over.
QFuture<QString> ShiftLogic::maxOrderNumber(bool withDeleted, bool byShift)
{
    QString sql = QStringLiteral("SELECT number FROM `order` WHERE number IS NOT NULL AND number <> ''");
    QVariantList values;
    if (byShift) {
        // The mark and its value are added together, since values are bound by position.
        sql += QStringLiteral(" AND shift_uuid = ?");
        values << ReaderQuery::text(m_uuid);
    }
    if (!withDeleted)
        sql += QStringLiteral(" AND deleted_at IS NULL");
    sql += QStringLiteral(" ORDER BY created_at DESC LIMIT 1");
    return ReaderQuery::value<QString>(sql, values, QStringLiteral("number"), QStringLiteral("0"),
                                       [](const QVariant& number) { return number.toString(); });
}

// With live orders 5, 6 and 7 in this shift and no others, 7 leads to 6 and 6 to 5, while 5, being
// the lowest, leads to 6. The number sought must exist as a live order of this shift; a gap is not
// skipped. When the given order is missing, deleted or unnumbered, the subquery yields NULL, which
// equals no number.
QFuture<Order> ShiftLogic::previosOrder(const QString& orderUuid)
{
    // N: the given order's number; L: the lowest number of the live orders of
    // every shift (in text order); the target is N + 1 when N is L, else N - 1.
    return ReaderQuery::one<Order>(
        QStringLiteral("SELECT * FROM `order` WHERE deleted_at IS NULL AND shift_uuid = ? AND number = ("
                       " SELECT CAST(CASE WHEN n.number = (SELECT MIN(number) FROM `order`"
                       "                                   WHERE deleted_at IS NULL AND number <> '')"
                       "             THEN CAST(n.number AS INTEGER) + 1"
                       "             ELSE CAST(n.number AS INTEGER) - 1 END AS TEXT)"
                       " FROM `order` n WHERE n.uuid = ? AND n.deleted_at IS NULL AND n.number <> '')"
                       " LIMIT 1"),
        {ReaderQuery::text(m_uuid), ReaderQuery::text(orderUuid)});
}

QFuture<Shift> ShiftLogic::shift()
{
    return ReaderQuery::one<Shift>(QStringLiteral("SELECT * FROM 'shift' WHERE uuid = ?"), {ReaderQuery::text(m_uuid)});
}

QFuture<QList<Shift>> ShiftLogic::personalShifts()
{
    return ReaderQuery::list<Shift>(QStringLiteral("SELECT * FROM 'shift' WHERE parent_uuid = ? AND closed_at IS NULL"),
                                    {ReaderQuery::text(m_uuid)});
}

QFuture<int> ShiftLogic::nextPersonalShiftNumber(int userId)
{
    // Numbers run per user across all parent shifts, closed ones included: after 4 comes 5, and 1
    // is the fallback. An int written by arg() adds only digits and a sign, so it needs no
    // quoting.
    return ReaderQuery::value<int>(QStringLiteral(" SELECT  s.number as number FROM 'shift' s WHERE s.user_id = %1 "
                                                  " AND s.type = 'personal' ORDER BY created_at DESC LIMIT 1")
                                       .arg(userId),
                                   {}, QStringLiteral("number"), 1, nextNumber);
}

QFuture<int> ShiftLogic::nextGeneralShiftNumber()
{
    return ReaderQuery::value<int>(
        QStringLiteral(" SELECT s.number as number FROM 'shift' s WHERE s.type = 'general' ORDER BY created_at DESC LIMIT 1"),
        {}, QStringLiteral("number"), 1, nextNumber);
}

// Closed shifts count here as well, unlike in openPersonalByUserId; the newest one under this
// parent is returned.
QFuture<Shift> ShiftLogic::personalByUserId(int userId)
{
    return ReaderQuery::one<Shift>(QStringLiteral("SELECT * FROM 'shift' s WHERE s.type = 'personal' AND s.user_id = %1"
                                                  " AND s.parent_uuid = ? ORDER BY created_at DESC LIMIT 1")
                                       .arg(userId),
                                   {ReaderQuery::text(m_uuid)});
}

QFuture<Shift> ShiftLogic::openPersonalByUserId(int userId)
{
    return ReaderQuery::one<Shift>(QStringLiteral("SELECT * FROM shift WHERE type = 'personal' AND user_id = ?"
                                                  " AND parent_uuid = ? AND closed_at IS NULL AND created_at IS NOT NULL"
                                                  " ORDER BY created_at DESC LIMIT 1"),
                                   {userId, ReaderQuery::text(m_uuid)});
}

// The newest general shift may be open or closed, as the statement does not test closed_at.
QFuture<Shift> ShiftLogic::lastGeneral()
{
    return ReaderQuery::one<Shift>(
        QStringLiteral(" SELECT * FROM 'shift' s WHERE s.type = 'general'  ORDER BY created_at DESC LIMIT 1"));
}
