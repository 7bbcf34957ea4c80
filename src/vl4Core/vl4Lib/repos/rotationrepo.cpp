#include "repos/rotationrepo.h"

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "services/kkt/taskstates.h"
#include "utils/logmessage.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace {

// The Unix time `days` days before now, as SQL text (decimal digits). For
// the text columns of the manual receipts, which compare it as text.
QString textCutoff(int days)
{
    return QStringLiteral("strftime('%s', 'now', '-%1 day')").arg(days);
}

// The same as an integer, for the integer columns. (A bare strftime() works
// there only by the column's affinity; an expression such as IFNULL() has
// none and would compare every number as less than any text.) A negative day
// count gives NULL: every age condition is then false.
QString cutoff(int days)
{
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(textCutoff(days));
}

// The uuids with a change still waiting for the cloud in either outbox.
const QString Unsent = QStringLiteral("SELECT entity_uuid FROM sync WHERE is_sync = 0"
                                      " UNION SELECT entity_uuid FROM http_sync WHERE is_sync = 0");

// The receipts with a fiscal record held on this terminal, without its
// outbox row, until a person checks the register for it: the records the row
// of their task in the fiscal queue names ("held" of its answer) while it
// waits for that check. The row's state is the statement's one bound value
// (?1, HeldState); an answer that is not JSON names none.
const QString Held = QStringLiteral(
    "SELECT receipt_uuid FROM receipt_fiscal WHERE receipt_uuid IS NOT NULL AND uuid IN ("
    "SELECT held.value FROM kkt_task_queue queue,"
    " json_each(CASE WHEN json_valid(queue.answer) THEN queue.answer END, '$.held') held"
    " WHERE queue.state = ?1)");

const QVariantList HeldState{int(Kkt::QueueState::StoredCheck)};

// A receipt is kept, with its items, payments and fiscal rows, while any of
// them has a change that has not been sent, or while it has a held fiscal
// record: the condition that the receipt named by `column` has neither. A
// row without a receipt (a manual receipt's fiscal record) names none: a NULL
// in the list would make "NOT IN" true for no receipt at all.
QString receiptSent(const char* column)
{
    return QStringLiteral("%1 NOT IN (%2"
                          " UNION SELECT receipt_uuid FROM receipt_item WHERE receipt_uuid IS NOT NULL AND uuid IN (%2)"
                          " UNION SELECT receipt_uuid FROM receipt_payment WHERE receipt_uuid IS NOT NULL AND uuid IN (%2)"
                          " UNION SELECT receipt_uuid FROM receipt_fiscal WHERE receipt_uuid IS NOT NULL AND uuid IN (%2)"
                          " UNION %3)")
        .arg(QLatin1String(column), Unsent, Held);
}

// The same for a row of a receipt: neither it nor its receipt has a change
// waiting.
QString childSent()
{
    return receiptSent("receipt_uuid") + QStringLiteral(" AND uuid NOT IN (%1)").arg(Unsent);
}

QFuture<void> run(const QString& sql, const QVariantList& values = {})
{
    return AsyncSQLQuery::exec(sql, values);
}

// The operation's future, with a failure of the AppException family logged
// under the operation's name and swallowed.
QFuture<void> logged(QFuture<void> future, const char* operation)
{
    const QString tag = QStringLiteral("[REPO][ROTATION] op=%1 status=error msg=").arg(QLatin1String(operation));
    return vl::onFailed(future, [tag](const AppException& error) {
        QString text;
        {
            QDebug stream(&text);
            stream.nospace() << qUtf8Printable(tag) << error.message() << " desc=" << error.description();
        }
        logMessage(text, vl::fileName(__FILE__), __func__, __LINE__, 3);
    });
}

} // namespace

QFuture<void> RotationRepo::removeOldOrders(int days)
{
    const QString before = cutoff(days);
    const QString sql =
        QStringLiteral("WITH excluded_orders AS ("
                       " SELECT uuid FROM (SELECT uuid FROM `order` WHERE number IS NOT NULL AND number <> ''"
                       "                   AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 1)"
                       " UNION"
                       " SELECT uuid FROM (SELECT uuid FROM `order` WHERE number IS NOT NULL AND number <> ''"
                       "                   AND deleted_at IS NOT NULL ORDER BY created_at DESC LIMIT 1))"
                       " DELETE FROM `order` WHERE"
                       " ((uuid NOT IN (SELECT uuid FROM excluded_orders)"
                       "   AND closed_at IS NOT NULL AND closed_at < %1"
                       "   AND shift_uuid IN (SELECT uuid FROM shift WHERE closed_at IS NOT NULL AND closed_at < %1))"
                       "  OR (created_at < %1 AND deleted_at IS NOT NULL))"
                       // nor one of a receipt with a held fiscal record, which would go after it
                       " AND uuid NOT IN (SELECT order_uuid FROM receipt WHERE uuid IN (%2));")
            .arg(before, Held);
    return logged(run(sql, HeldState), "removeOldOrders");
}

QFuture<void> RotationRepo::removeOldReceipts(int days)
{
    const QString before = cutoff(days);
    const QString sql = QStringLiteral("DELETE FROM receipt WHERE"
                                       " ((order_uuid NOT IN (SELECT uuid FROM `order`)"
                                       "   AND IFNULL(created_at, updated_at) < %1)"
                                       "  OR (created_at < %1 AND deleted_at IS NOT NULL))"
                                       " AND %2;")
                            .arg(before, receiptSent("uuid"));
    return logged(run(sql, HeldState), "removeOldReceipts");
}

QFuture<void> RotationRepo::removeOldReceiptItems(int days)
{
    const QString before = cutoff(days);
    const QString sql = QStringLiteral("DELETE FROM receipt_item WHERE"
                                       " ((receipt_uuid NOT IN (SELECT uuid FROM receipt)"
                                       "   AND IFNULL(created_at, updated_at) < %1)"
                                       "  OR (deleted_at IS NOT NULL AND deleted_at < %1))"
                                       " AND %2;")
                            .arg(before, childSent());
    return logged(run(sql, HeldState), "removeOldReceiptItems");
}

QFuture<void> RotationRepo::removeOldReceiptPayments(int days)
{
    const QString sql = QStringLiteral("DELETE FROM receipt_payment WHERE receipt_uuid NOT IN (SELECT uuid FROM receipt)"
                                       " AND IFNULL(created_at, updated_at) < %1 AND %2;")
                            .arg(cutoff(days), childSent());
    return logged(run(sql, HeldState), "removeOldReceiptPayments");
}

QFuture<void> RotationRepo::removeOldReceiptFiscals(int days)
{
    const QString sql = QStringLiteral("DELETE FROM receipt_fiscal WHERE receipt_uuid IS NOT NULL AND receipt_uuid <> ''"
                                       " AND receipt_uuid NOT IN (SELECT uuid FROM receipt)"
                                       " AND IFNULL(created_at, updated_at) < %1 AND %2;")
                            .arg(cutoff(days), childSent());
    return logged(run(sql, HeldState), "removeOldReceiptFiscals");
}

QFuture<void> RotationRepo::removeOldShiftTransactions(int days)
{
    const QString sql = QStringLiteral("DELETE FROM shift_transaction WHERE deleted_at IS NOT NULL"
                                       " OR (shift_uuid NOT IN (SELECT uuid FROM shift)"
                                       "     AND IFNULL(created_at, updated_at) < %1);")
                            .arg(cutoff(days));
    return logged(run(sql), "removeOldShiftTransactions");
}

QFuture<void> RotationRepo::removeOldShiftAmounts(int days)
{
    const QString sql =
        QStringLiteral("DELETE FROM shift_amount WHERE (created_at < %1 AND deleted_at IS NOT NULL);").arg(cutoff(days));
    return logged(run(sql), "removeOldShiftAmounts");
}

QFuture<void> RotationRepo::removeOldReceiptManuals(int days)
{
    const QString sql = QStringLiteral(" DELETE FROM receipt_manual WHERE deleted_at IS NOT NULL AND deleted_at < %1 "
                                       " OR (created_at < %2)")
                            .arg(textCutoff(days), textCutoff(7));
    return logged(run(sql), "removeOldReceiptManuals");
}

QFuture<void> RotationRepo::removeOldReceiptManualItems(int days)
{
    const QString sql = QStringLiteral(" DELETE FROM receipt_manual_item WHERE deleted_at IS NOT NULL AND deleted_at < %1 "
                                       " OR (created_at < %2)")
                            .arg(textCutoff(days), textCutoff(7));
    return logged(run(sql), "removeOldReceiptManualItems");
}

QFuture<void> RotationRepo::removeOldKegActions(int days)
{
    const QString before = cutoff(days);
    const QString sql = QStringLiteral(" DELETE FROM keg_action WHERE"
                                       " keg_uuid IN (SELECT uuid FROM keg WHERE deleted_at IS NOT NULL)"
                                       " OR (keg_uuid NOT IN (SELECT uuid FROM keg)"
                                       "     AND IFNULL(created_at, updated_at) < %1)"
                                       " OR (deleted_at IS NOT NULL AND deleted_at < %1);")
                            .arg(before);
    return run(sql);
}

QFuture<void> RotationRepo::removeOldKegs()
{
    return run(QStringLiteral("DELETE FROM keg WHERE deleted_at IS NOT NULL"));
}

QFuture<void> RotationRepo::removeOldTaps()
{
    return run(QStringLiteral("DELETE FROM tap WHERE deleted_at IS NOT NULL"));
}

QFuture<void> RotationRepo::removeOldClients()
{
    const QString sql = QStringLiteral("DELETE FROM client  WHERE deleted_at IS NOT NULL "
                                       " AND uuid NOT IN (SELECT client_uuid FROM `order` WHERE client_uuid IS NOT NULL)");
    return logged(run(sql), "removeOldClients");
}
