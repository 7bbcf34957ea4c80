// A person's decisions: a queued task cancelled, a flagged one checked, a
// register check given up on.

#include "services/kkt/taskdispatcher_p.h"

namespace Kkt {

TaskDispatcher::JournalEnd TaskDispatcher::decisionEnd(const QString& journalUuid, const QString& deviceUuid,
                                                       const QString& form, int code, const QString& text, int userId,
                                                       qint64 now)
{
    JournalEnd end;
    end.journalUuid = journalUuid;
    end.deviceUuid = deviceUuid;
    const QSharedPointer<ITask> task = TaskCodec::decode(parsed(form), nullptr);
    end.taskName = task ? task->name() : QString();
    end.body = form;
    end.errorCode = code;
    end.errorText = text;
    end.userId = userId;
    end.now = now;
    return end;
}

QFuture<void> TaskDispatcher::resolveCheck(const QString& key, const QString& reason, int userId, CheckFinding finding)
{
    if (reason.trimmed().isEmpty())
        return KktPrintingShared::failedFuture<void>(TextException(KktTexts::tr(KktTexts::CancelReasonMissing), {}));
    const qint64 now = nowSeconds();
    QString decided = reason.trimmed();
    if (finding != CheckFinding::Unsaid)
        decided = KktTexts::tr(KktTexts::CheckDecidedBy)
                      .arg(KktTexts::tr(finding == CheckFinding::DocumentMade ? KktTexts::CheckDocumentMade
                                                                              : KktTexts::CheckNoDocument),
                           decided)
                      .arg(userId);
    const QString errorText = KktTexts::tr(KktTexts::CheckResolved).arg(decided);
    auto deviceOf = std::make_shared<QString>();
    auto entryOf = std::make_shared<QString>();
    const QHash<QString, AnswerHandler> handlers = m_handlers;
    const QHash<QString, ConfirmHandler> confirmHandlers = m_confirmHandlers;
    const QHash<QString, HeldHandler> heldHandlers = m_heldHandlers;
    QFuture<void> written = m_writer->submit([=](JournalWriter::Batch& batch) {
        // The entry itself, or the one the task manager's row stands for.
        QSqlQuery& query = batch.exec(
            QStringLiteral("SELECT uuid, kkt_uuid, task, context, journal_uuid, state, answer, "
                           "COALESCE(doc_before, -1) FROM kkt_task_queue "
                           "WHERE state IN (?, ?) AND (uuid = ? OR journal_uuid = ? "
                           "OR json_extract(context, '$.journal_uuid') = ?) "
                           "ORDER BY uuid = ? DESC LIMIT 1"),
            {int(Check), int(StoredCheck), key, key, key, key});
        if (!query.next()) {
            query.finish();
            throw TextException(KktTexts::tr(KktTexts::CheckNotFound), {});
        }
        *entryOf = query.value(0).toString();
        *deviceOf = query.value(1).toString();
        const QString form = query.value(2).toString();
        QString contextError;
        TaskContext context = TaskContext::fromText(query.value(3).toString().toUtf8(), &contextError);
        const QString linked = query.value(4).toString();
        const int state = query.value(5).toInt();
        const QJsonObject kept = parsed(query.value(6).toString());
        const qint64 before = query.value(7).toLongLong();
        query.finish();
        // As the handlers get it from a run (outcomeContext).
        if (before >= 0)
            context.docBefore = before;
        if (!linked.isEmpty())
            context.runJournalUuid = linked;
        const QString repeated = context.repeatedJournalUuid;
        const QString journalUuid = !repeated.isEmpty() ? repeated : !linked.isEmpty() ? linked : *entryOf;
        QString text = errorText;
        // What the handlers may have missed of it is told with the decision.
        if (!contextError.isEmpty())
            text += QStringLiteral("; ") + KktTexts::tr(KktTexts::ContextUnreadable).arg(contextError);
        // What the handlers kept on this terminal goes to the cloud once the
        // person found the task's document on the register, and goes where
        // the person found none; without a finding it stays here.
        const auto settleHeld = [&](const QStringList& held) {
            if (held.isEmpty() || finding == CheckFinding::Unsaid)
                return;
            for (const QString& name : context.handlers) {
                if (const HeldHandler handler = heldHandlers.value(name))
                    handler(batch, context, held, finding == CheckFinding::DocumentMade);
            }
        };
        if (state == StoredCheck)
            settleHeld(kept.value(QStringLiteral("held")).toVariant().toStringList());
        if (finding == CheckFinding::DocumentMade && state == Check) {
            // The register's last document is the task's only when it is the
            // closed one after the counter the task went at; a later one is
            // another's, an open one is not made yet.
            const LastDocument last = LastDocument::fromJson(kept.value(QStringLiteral("last_document")).toObject());
            const bool ours = kept.contains(QStringLiteral("last_document")) && last.knowsNumber()
                              && last.openDocument != 1 && before >= 0 && last.documentNumber == before + 1;
            const QStringList names = context.handlers;
            bool stored = false;
            if (ours) {
                const IDevice::PromiseAnswer answer{
                    {}, QJsonDocument(QJsonObject{{QStringLiteral("last_document"), last.toJson()}}), 0, QString()};
                try {
                    QStringList found;
                    QStringList held;
                    for (const QString& name : names) {
                        if (const AnswerHandler handler = handlers.value(name)) {
                            const Findings of = handler(batch, context, answer);
                            found += of.texts;
                            held += of.held;
                        }
                    }
                    // Stored as the register gave it; what does not fit stays
                    // in the journal row.
                    if (!found.isEmpty())
                        text += QStringLiteral("; ") + found.join(QStringLiteral("; "));
                    settleHeld(held);
                    stored = true;
                } catch (const StoredElsewhereException&) {
                    // The store holds that document for another receipt.
                }
            }
            if (!stored) {
                for (const QString& name : names) {
                    if (const ConfirmHandler handler = confirmHandlers.value(name))
                        handler(batch, context, userId);
                }
            }
            closeReceiptRows(batch, context, journalUuid, true, now);
        }
        JournalEnd end = decisionEnd(journalUuid, *deviceOf, form, JournalCode::Checked, text, userId, now);
        end.keepCompletion = true;
        writeJournalEnd(batch, end);
        deleteRow(batch, *entryOf);
    });
    const QPointer<TaskDispatcher> self(this);
    return vl::then(written, vl::guiContext(), [self, entryOf, deviceOf](QFuture<void> done) {
        done.waitForFinished(); // raises the failure again
        if (!self)
            return;
        VL_LOG_INFO("[KKT] op=resolveCheck entry=", *entryOf);
        self->rowRemoved(*entryOf);
        if (self->m_checks[*deviceOf].remove(*entryOf) > 0)
            emit self->checksChanged(*deviceOf);
    });
}

void TaskDispatcher::giveUp(const QSharedPointer<ITask>& task)
{
    if (!task)
        return;
    m_givenUp.removeIf([](const QWeakPointer<ITask>& given) { return given.isNull(); });
    m_givenUp.append(task.toWeakRef());
}

bool TaskDispatcher::givenUp(const EntryPtr& entry) const
{
    return entry && entry->task
           && std::any_of(m_givenUp.cbegin(), m_givenUp.cend(),
                          [&entry](const QWeakPointer<ITask>& task) { return task == entry->task; });
}

QFuture<void> TaskDispatcher::cancel(const QString& entryUuid, const QString& reason, int userId)
{
    if (reason.trimmed().isEmpty())
        return KktPrintingShared::failedFuture<void>(TextException(KktTexts::tr(KktTexts::CancelReasonMissing), {}));
    const EntryPtr entry = m_entries.value(entryUuid);
    // A task that went once and goes once more (its driver wrote nothing of
    // it, or the register proved it never got it) has its row marked sent,
    // which the store refuses to cancel: refused here at once, so that no
    // flag keeps that next run from going.
    if (entry && (entry->handedOver() || entry->markedSent))
        return KktPrintingShared::failedFuture<void>(TextException(KktTexts::tr(KktTexts::AlreadySent), {}));
    // From now on the gate refuses it.
    if (entry)
        entry->cancelled = true;
    const QSet<QString> marked = m_marks.marked();
    const qint64 now = nowSeconds();
    const QString errorText = KktTexts::tr(KktTexts::CancelledBy).arg(reason.trimmed());
    // The names of the registers, read here where the list lives.
    QHash<QString, QString> names;
    if (m_registers) {
        for (const IDevice* device : m_registers->devices())
            names.insert(device->uuid(), device->name());
    }
    QFuture<void> written = m_writer->submit([=](JournalWriter::Batch& batch) {
        QSqlQuery& query = batch.exec(QStringLiteral("SELECT kkt_uuid, task, state, journal_uuid FROM kkt_task_queue "
                                                     "WHERE uuid = ?"),
                                      {entryUuid});
        if (!query.next()) {
            query.finish();
            throw TextException(KktTexts::tr(KktTexts::TaskNotFound), {});
        }
        const QString deviceUuid = query.value(0).toString();
        const QString form = query.value(1).toString();
        const bool sent = query.value(2).toInt() != Queued || marked.contains(entryUuid)
                          || !query.value(3).toString().isEmpty();
        query.finish();
        if (sent)
            throw TextException(KktTexts::tr(KktTexts::AlreadySent), {});
        JournalEnd end = decisionEnd(entryUuid, deviceUuid, form, JournalCode::Cancelled, errorText, userId, now);
        end.deviceName = names.value(deviceUuid);
        writeJournalEnd(batch, end);
        deleteRow(batch, entryUuid);
    });
    const QPointer<TaskDispatcher> self(this);
    return vl::then(written, vl::guiContext(), [self, entry, entryUuid, errorText](QFuture<void> done) {
        const KktPrintingShared::Settled<void> settled = KktPrintingShared::settle(done);
        if (self && settled.done) {
            self->m_entries.remove(entryUuid);
            self->rowRemoved(entryUuid);
            if (entry)
                self->cancelCommitted(entry, errorText);
            VL_LOG_INFO("[KKT] op=cancel entry=", entryUuid);
        } else if (self && entry && entry->cancelled) {
            // Nothing was cancelled: one stopped meanwhile goes on, once
            // (one still on its way, or held at the gate, goes as it would).
            entry->cancelled = false;
            if (std::exchange(entry->parked, false)) {
                if (entry->persistent)
                    self->offerAgain(entry, 0);
                else
                    self->deliver(entry);
            }
        }
        done.waitForFinished(); // raises the failure again
    });
}

void TaskDispatcher::cancelCommitted(const EntryPtr& entry, const QString& text)
{
    entry->cancelledText = text;
    entry->parked = false;
    if (entry->is(Entry::Phase::Ended))
        return;
    // Still queued on its register: it stays cancelled, so the gate refuses
    // it when its turn comes (never the register), and that answer ends it.
    const auto queued = m_inFlight.constFind(inFlightKey(entry->deviceUuid, entry->task.data()));
    if (queued != m_inFlight.constEnd() && *queued == entry)
        return;
    endCancelled(entry);
}

void TaskDispatcher::endCancelled(const EntryPtr& entry)
{
    // Wherever it waited (held at the gate, for its next offer, refused at
    // the gate) it waits no longer.
    stateOf(entry->deviceUuid).held.removeOne(entry);
    if (entry->is(Entry::Phase::Held))
        entry->moveTo(Entry::Phase::Queued);
    entryEnded(entry);
    resendOver(entry);
    entry->result->fail(std::make_exception_ptr(TextException(entry->cancelledText, QString())));
}

} // namespace Kkt
