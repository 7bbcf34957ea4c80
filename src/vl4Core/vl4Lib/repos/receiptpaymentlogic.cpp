/*
 * Finds one receipt_payment row by the uuid stored at construction, without filtering on
 * deleted_at, and returns it as a future.
 */
#include "repos/receiptpaymentlogic.h"

#include "repos/readerquery.h"

ReceiptPaymentLogic::ReceiptPaymentLogic(const QString& uuid) : m_uuid(uuid) {}

QFuture<ReceiptPayment> ReceiptPaymentLogic::receiptPayment()
{
    return ReaderQuery::one<ReceiptPayment>(QStringLiteral("SELECT * FROM receipt_payment WHERE uuid = ?"),
                                            {ReaderQuery::text(m_uuid)});
}
