// Answers the store could not take: kept in memory and in the side file, and
// offered to the store again on a timer.

#include "services/kkt/taskdispatcher_p.h"

namespace Kkt {

void TaskDispatcher::keepUnstored(const EntryPtr& entry, const IDevice::PromiseAnswer& answer, std::exception_ptr failure)
{
    // The register did the task: its answer is never dropped. It waits in
    // memory and in the side file for the store.
    auto unstored = std::make_shared<Unstored>();
    unstored->entry = entry;
    unstored->answer = answer;
    m_unstored.insert(entry->uuid, unstored);
    m_entries.remove(entry->uuid);
    entry->moveTo(Entry::Phase::Answered);
    QJsonObject form{{QStringLiteral("answer"), answerForm(answer)}};
    if (!entry->journalUuid.isEmpty())
        form.insert(QStringLiteral("journal_uuid"), entry->journalUuid);
    if (entry->before >= 0)
        form.insert(QStringLiteral("doc_before"), entry->before);
    QString why;
    if (!m_answerKeep.keep(entry->uuid, JsonWriter::compact(form), &why))
        VL_LOG_WARNING("[KKT] op=keep-answer status=error entry=", entry->uuid, " msg=", why);
    // And with the row, should the store take that much.
    const QString text = compact(answerForm(answer));
    const QString uuid = entry->uuid;
    const qint64 now = nowSeconds();
    m_writer->post([uuid, text, now](JournalWriter::Batch& batch) {
        batch.write(QStringLiteral("UPDATE kkt_task_queue SET state = ?, answer = ?, updated_at = ? WHERE uuid = ?"),
                    {int(Answered), text, now, uuid});
    });
    const QString told = KktTexts::tr(KktTexts::StoreFullDone).arg(checkLabel(entry));
    VL_LOG_WARNING("[KKT] op=store-outcome status=error entry=", uuid, " msg=", textOfFailure(failure));
    // The caller learns what the register did, and that the store is full.
    if (answer.errorCode != 0)
        entry->result->finish(answer);
    else
        entry->result->fail(std::make_exception_ptr(TextException(KktTexts::tr(KktTexts::StoreFull), told)));
    if (!std::exchange(m_toldStoreFull, true))
        emit storeFull(told);
    if (!m_storeRetry.isActive())
        m_storeRetry.start();
}

void TaskDispatcher::storeUnstored()
{
    if (m_unstored.isEmpty()) {
        m_storeRetry.stop();
        return;
    }
    for (const std::shared_ptr<Unstored>& unstored : std::as_const(m_unstored)) {
        if (std::exchange(unstored->storing, true))
            continue;
        const EntryPtr entry = unstored->entry;
        // The journal row of the execution gets the answer as well: its own
        // end may not have reached the store either.
        JournalEnd journal;
        if (!entry->journalUuid.isEmpty()) {
            journal = journalEndOf(entry);
            journal.journalUuid = entry->journalUuid;
            journal.completed = unstored->answer.errorCode == 0;
            journal.answer = QString::fromUtf8(JsonWriter::compact(unstored->answer.answer.object()));
            journal.errorCode = unstored->answer.errorCode;
            journal.errorText = unstored->answer.error;
        }
        storeAnswer(entry, unstored->answer, journal);
    }
}

QSet<QString> TaskDispatcher::keptJournalRows() const
{
    QSet<QString> rows;
    for (const QByteArray& kept : m_keptAnswers) {
        const QString row = QJsonDocument::fromJson(kept).object().value(QStringLiteral("journal_uuid")).toString();
        if (!row.isEmpty())
            rows.insert(row);
    }
    return rows;
}

void TaskDispatcher::forgetKeptAnswers()
{
    if (m_keptStoring == 0 && m_unstored.isEmpty() && m_answerKeep.holdsAnswers())
        m_answerKeep.clear();
}

} // namespace Kkt
