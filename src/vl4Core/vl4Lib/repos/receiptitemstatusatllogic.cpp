/*
 * Finds one receipt_item_status_at row by the uuid stored at construction, which is bound to the
 * only mark of the statement.
 */
#include "repos/receiptitemstatusatllogic.h"

#include "repos/readerquery.h"

ReceiptItemStatusAtlLogic::ReceiptItemStatusAtlLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<ReceiptItemStatusAt> ReceiptItemStatusAtlLogic::itemStatusAt()
{
    return ReaderQuery::one<ReceiptItemStatusAt>(QStringLiteral("SELECT * FROM receipt_item_status_at WHERE uuid = ?"),
                                                 {ReaderQuery::text(m_uuid)});
}
