#include "repos/receiptlogic.h"

#include "repos/readerquery.h"

ReceiptLogic::ReceiptLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<Receipt> ReceiptLogic::receipt()
{
    return ReaderQuery::one<Receipt>(QStringLiteral("SELECT * FROM receipt WHERE uuid = ?"),
                                     {ReaderQuery::text(m_uuid)});
}

QFuture<QList<ReceiptItem>> ReceiptLogic::items()
{
    return ReaderQuery::list<ReceiptItem>(QStringLiteral("SELECT ri.* FROM receipt_item ri"
                                                         " LEFT JOIN receipt r ON r.uuid = ri.receipt_uuid"
                                                         " WHERE r.uuid = ? AND ri.deleted_at IS NULL"),
                                          {ReaderQuery::text(m_uuid)});
}

// An empty legal entity or taxation matches a stored NULL as well as a stored
// empty text. Every writer of the receipt table (the flows' saves, the cloud
// and peer sync through EntityRepo) stores an empty text of these columns as
// NULL; compared as plain text, a receipt made for a menu without a legal
// entity or taxation could never be found again by the values it was made
// with.
QFuture<Receipt> ReceiptLogic::search(const QString& orderUuid, const QString& legalEntityUuid,
                                      const QString& taxation)
{
    return ReaderQuery::one<Receipt>(QStringLiteral("SELECT * FROM receipt WHERE order_uuid = ?"
                                                    " AND IFNULL(legal_entity_uuid, '') = ?"
                                                    " AND IFNULL(taxation, '') = ?"),
                                     {ReaderQuery::text(orderUuid), ReaderQuery::text(legalEntityUuid),
                                      ReaderQuery::text(taxation)});
}
