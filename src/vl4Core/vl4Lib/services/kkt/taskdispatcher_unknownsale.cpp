// A person's check of a sale whose outcome is not known and that no queue row
// resolves (UnknownSale): its journal row is all there is of it.

#include "services/kkt/taskdispatcher_p.h"

#include "services/kkt/unknownsale.h"

namespace Kkt {

QFuture<void> TaskDispatcher::settleUnknownSale(const QString& journalUuid, const QString& reason, int userId,
                                                CheckFinding finding)
{
    if (reason.trimmed().isEmpty())
        return KktPrintingShared::failedFuture<void>(TextException(KktTexts::tr(KktTexts::CancelReasonMissing), {}));
    const qint64 now = nowSeconds();
    const bool made = finding == CheckFinding::DocumentMade;
    const QString text = KktTexts::tr(KktTexts::CheckResolved)
                             .arg(KktTexts::tr(KktTexts::CheckDecidedBy)
                                      .arg(KktTexts::tr(made ? KktTexts::CheckDocumentMade : KktTexts::CheckNoDocument),
                                           reason.trimmed())
                                      .arg(userId));
    const QHash<QString, ConfirmHandler> confirmHandlers = m_confirmHandlers;
    QFuture<void> written = m_writer->submit([=](JournalWriter::Batch& batch) {
        QSqlQuery& row = batch.exec(QStringLiteral("SELECT kkt_uuid, body, COALESCE(name, ''), COALESCE(is_completed, 0), "
                                                   "COALESCE(error_code, 0) FROM kkt_task WHERE uuid = ?"),
                                    {journalUuid});
        const bool found = row.next() && UnknownSale::is(row.value(2).toString(), row.value(3).toBool(),
                                                         row.value(4).toInt());
        const QString deviceUuid = found ? row.value(0).toString() : QString();
        const QString form = found ? row.value(1).toString() : QString();
        row.finish();
        if (!found)
            throw TextException(KktTexts::tr(KktTexts::CheckNotFound), {});
        // A queue row that names it is still finding its outcome out.
        QSqlQuery& queued = batch.exec(
            QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE uuid = ? OR journal_uuid = ? "
                           "OR json_extract(context, '$.journal_uuid') = ? "
                           "OR json_extract(context, '$.run_journal_uuid') = ?"),
            {journalUuid, journalUuid, journalUuid, journalUuid});
        const bool underWay = queued.next() && queued.value(0).toInt() > 0;
        queued.finish();
        if (underWay)
            throw TextException(KktTexts::tr(KktTexts::WaitsForQuestion), {});
        // Its receipt, where the row is linked to one; one that has its
        // fiscal record leaves nothing to check.
        QSqlQuery& link = batch.exec(QStringLiteral("SELECT context FROM kkt_task_receipt WHERE journal_uuid = ?"),
                                     {journalUuid});
        const TaskContext context = link.next() ? TaskContext::fromText(link.value(0).toString().toUtf8()) : TaskContext();
        link.finish();
        if (context.isSale()) {
            QSqlQuery& record = batch.exec(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = ?"),
                                           {context.receiptUuid});
            const bool recorded = record.next() && record.value(0).toInt() > 0;
            record.finish();
            if (recorded)
                throw TextException(KktTexts::tr(KktTexts::ReceiptDoneElsewhere).arg(receiptText(context)), {});
            // The document is there: the receipt counts as fiscalised, as the
            // person said (the register's data is not known here).
            if (made) {
                for (const QString& name : context.handlers) {
                    if (const ConfirmHandler handler = confirmHandlers.value(name))
                        handler(batch, context, userId);
                }
                closeReceiptRows(batch, context, journalUuid, true, now);
            }
        }
        JournalEnd end = decisionEnd(journalUuid, deviceUuid, form, JournalCode::Checked, text, userId, now);
        end.keepCompletion = true;
        writeJournalEnd(batch, end);
    });
    return vl::then(written, vl::guiContext(), [journalUuid](QFuture<void> done) {
        done.waitForFinished(); // raises the failure again
        VL_LOG_INFO("[KKT] op=settleUnknownSale row=", journalUuid);
    });
}

} // namespace Kkt
