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

QFuture<Receipt> ReceiptLogic::search(const QString& orderUuid, const QString& legalEntityUuid,
                                      const QString& taxation)
{
    return ReaderQuery::one<Receipt>(QStringLiteral("SELECT * FROM receipt WHERE order_uuid = ?"
                                                    " AND IFNULL(legal_entity_uuid, '') = ?"
                                                    " AND IFNULL(taxation, '') = ?"),
                                     {ReaderQuery::text(orderUuid), ReaderQuery::text(legalEntityUuid),
                                      ReaderQuery::text(taxation)});
}
