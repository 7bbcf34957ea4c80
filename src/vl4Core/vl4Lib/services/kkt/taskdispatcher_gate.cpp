// The dispatch gate and the register's document counter: the mark of a task
// leaving the queue, and the question of the register's last document.

#include "services/kkt/taskdispatcher_p.h"

namespace Kkt {

QFuture<void> TaskDispatcher::gate(const QString& deviceUuid, const QSharedPointer<ITask>& task)
{
    const EntryPtr entry = m_inFlight.value(inFlightKey(deviceUuid, task.data()));
    if (!entry || entry->handedOver()) {
        m_executing.remove(deviceUuid);
        return QtFuture::makeReadyFuture();
    }
    if (entry->cancelled)
        return KktPrintingShared::failedFuture<void>(
            KktPrintingShared::TextException(KktTexts::tr(KktTexts::TaskCancelled), QString()));
    // The register reports a task before its answer is taken: a kept task
    // waits for that answer, which may name the register's counter.
    Register& state = stateOf(deviceUuid);
    if (entry->kept && state.awaiting && state.awaiting != entry) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        state.deferred.append({entry, promise});
        return promise->future();
    }
    QString error;
    if (!openGate(entry, &error)) {
        // Held while the register is asked (or its task sent once more is
        // under way): it goes once that is over.
        if (entry->is(Entry::Phase::Held))
            return KktPrintingShared::failedFuture<void>(GateHeld(error));
        return KktPrintingShared::failedFuture<void>(KktPrintingShared::TextException(error, QString()));
    }
    return QtFuture::makeReadyFuture();
}

void TaskDispatcher::hold(const EntryPtr& entry)
{
    entry->moveTo(Entry::Phase::Held);
    Register& state = stateOf(entry->deviceUuid);
    if (!state.held.contains(entry))
        state.held.append(entry);
}

bool TaskDispatcher::makesDocument(const Entry& entry)
{
    if (!entry.task)
        return false;
    switch (entry.task->type) {
    case Sell:
    case CashIn:
    case CashOut:
    case OpenShift:
    case CloseShift:
        return true;
    default:
        // A repetition of a receipt; other custom tasks (a mass operation's)
        // and reports go without a question of their own.
        return !entry.context.fiscalType.isEmpty();
    }
}

bool TaskDispatcher::openGate(const EntryPtr& entry, QString* error)
{
    const QString deviceUuid = entry->deviceUuid;
    Register& state = stateOf(deviceUuid);
    if (entry->kept) {
        // A task sent once more goes before the kept tasks after it, which
        // wait (without a question of their own meanwhile).
        const bool behind = state.resending && state.resending != entry;
        // A question of the register goes first for a task that makes a
        // document (a receipt, a cash movement, a shift): its answer is what
        // a later restart, or an answer that tells nothing, is judged by.
        if (!behind && !state.questionUnderWay() && state.counter < 0 && state.canAsk && !state.learnFailed
            && !state.counterless && makesDocument(*entry))
            ask(deviceUuid, false);
        if (state.holdsBack(entry)) {
            hold(entry);
            *error = KktTexts::tr(state.questionUnderWay() ? KktTexts::WaitsForQuestion : KktTexts::WaitsForResend);
            return false;
        }
    }
    const IDevice* device = m_registers ? m_registers->knownDevice(deviceUuid) : nullptr;
    if (device)
        entry->family = device->family();
    entry->moveTo(Entry::Phase::Sent);
    m_executing.insert(deviceUuid, Executing{entry->uuid, entry->task->journaled, false});
    if (entry->kept || entry->query)
        state.awaiting = entry;
    if (!entry->kept)
        return true;
    const QString uuid = entry->uuid;
    entry->before = state.counter;
    // The driver gets the task once its mark is in the file; the register
    // learns why when the file would not take it.
    if (!m_marks.mark(uuid, entry->before, error)) {
        entry->moveTo(Entry::Phase::Queued);
        state.awaiting.reset();
        return false;
    }
    entry->markedSent = true;
    // The row takes the mark with the writes that follow; until then the
    // file holds it. A row whose end is asked for by then needs no mark of
    // its own: until that end is committed, the row stays queued in the
    // store, and the file keeps the marks of queued rows.
    const qint64 now = nowSeconds();
    const QVariant before = entry->before >= 0 ? QVariant(entry->before) : QVariant();
    m_writer->post(
        [entry, now, before](JournalWriter::Batch& batch) {
            if (!entry->rowEndAsked() && !batch.removedLater(entry->uuid))
                batch.write(QStringLiteral("UPDATE kkt_task_queue SET state = ?, doc_before = ?, updated_at = ? "
                                           "WHERE uuid = ?"),
                            {int(Sent), before, now, entry->uuid});
        },
        {},
        JournalWriter::onAppFailure([uuid](const AppException& failure) {
            VL_LOG_WARNING("[KKT] op=mark status=error entry=", uuid, " msg=", failure.message(), " desc=",
                           failure.description());
        }));
    if (m_marks.wantsCompaction() && !m_compaction.isRunning())
        compactMarks();
    return true;
}

void TaskDispatcher::releaseAwaiting(const EntryPtr& entry)
{
    const auto found = m_state.constFind(entry->deviceUuid);
    if (found == m_state.constEnd() || (*found)->awaiting != entry)
        return;
    const std::shared_ptr<Register> state = *found;
    state->awaiting.reset();
    for (const auto& [waiting, promise] : std::exchange(state->deferred, {})) {
        QString error;
        if (waiting->cancelled) {
            promise->setException(
                std::make_exception_ptr(KktPrintingShared::TextException(KktTexts::tr(KktTexts::TaskCancelled), QString())));
        } else if (!openGate(waiting, &error)) {
            // Held, it is handed over again once the register is free (a
            // refusal would end it).
            if (waiting->is(Entry::Phase::Held))
                promise->setException(std::make_exception_ptr(GateHeld(error)));
            else
                promise->setException(std::make_exception_ptr(KktPrintingShared::TextException(error, QString())));
        }
        promise->finish();
    }
}

void TaskDispatcher::ask(const QString& deviceUuid, bool persistent)
{
    Register& state = stateOf(deviceUuid);
    // One question at a time: the one under way (or the reading after it)
    // takes up what waits for it.
    if (state.question == Register::Question::Asking || state.question == Register::Question::Reading)
        return;
    state.moveTo(Register::Question::Asking);
    auto query = QSharedPointer<LastDocumentTask>::create();
    // Only a task of ours in doubt can have left a document open that is ours.
    query->tellOnly = state.unresolved.isEmpty();
    const EntryPtr question = newEntry(deviceUuid, query, {});
    question->query = true;
    question->persistent = persistent;
    question->pauseMs = m_delayMs;
    const QPointer<TaskDispatcher> self(this);
    question->result = std::make_shared<QueryOutcome>(
        [self, deviceUuid](const std::optional<IDevice::PromiseAnswer>& answer) {
            if (self)
                self->asked(deviceUuid, answer);
        });
    VL_LOG_INFO("[KKT] op=ask device=", deviceUuid);
    deliver(question);
}

void TaskDispatcher::asked(const QString& deviceUuid, const std::optional<IDevice::PromiseAnswer>& answer)
{
    Register& state = stateOf(deviceUuid);
    std::optional<LastDocument> last;
    if (answer && answer->errorCode == 0) {
        last = LastDocument::fromJson(answer->answer.object());
        // A register that tells its counter only at times (while the data
        // operator's queue holds documents) is asked again once a task of its
        // own went through, not for the tasks that waited for this answer.
        if (last->knowsNumber())
            state.counter = last->documentNumber;
        else
            state.counterless = true;
    } else if (answer && answer->errorCode != NotDeliveredCode && answer->errorCode != AnswerCode::NotSent) {
        // The register (or its driver) does not answer the question.
        state.canAsk = false;
    } else {
        state.learnFailed = true;
    }
    VL_LOG_INFO("[KKT] op=asked device=", deviceUuid, " code=", answer ? answer->errorCode : -1, " counter=",
                state.counter, " open=", last ? last->openDocument : -1);
    // A task whose request the register may still be seen to execute is
    // resolved by a question asked once the look is over: meanwhile nothing
    // else goes. Otherwise the documents since the tasks went are read back
    // first where the register can, or the tasks are resolved now.
    bool lateWait = false;
    for (const EntryPtr& entry : std::as_const(state.unresolved))
        lateWait = lateWait || entry->lateUntil > monotonicMs();
    if (lateWait) {
        state.moveTo(Register::Question::Waiting);
        askWhenDue(deviceUuid, false);
    } else {
        const QList<EntryPtr> unresolved = std::exchange(state.unresolved, {});
        const QList<qint64> toRead = documentsToRead(deviceUuid, unresolved, last ? &*last : nullptr);
        if (!toRead.isEmpty()) {
            state.moveTo(Register::Question::Reading);
            state.resolving = unresolved;
            state.last = last;
            state.toRead = toRead;
            state.documents.clear();
        } else {
            state.moveTo(Register::Question::Idle);
            resolveAll(unresolved, last ? &*last : nullptr, {});
        }
    }
    for (const EntryPtr& entry : std::exchange(state.readBacks, {})) {
        IDevice::PromiseAnswer answer = entry->pendingAnswer;
        // The register's last document completes the answer only when it is
        // the answer's: the number the answer names, or without one, the one
        // after the counter the task went at.
        const bool same = last && last->knowsNumber()
                          && (entry->namedNumber > 0 ? last->documentNumber == entry->namedNumber
                                                     : entry->before >= 0 && last->documentNumber == entry->before + 1);
        if (same) {
            QJsonObject both = answer.answer.object();
            both.insert(QStringLiteral("last_document"), last->toJson());
            answer.answer = QJsonDocument(both);
        }
        complete(entry, answer);
    }
    if (state.question == Register::Question::Reading)
        readNextDocument(deviceUuid);
    else if (state.question == Register::Question::Idle)
        questionOver(deviceUuid);
}

void TaskDispatcher::questionOver(const QString& deviceUuid)
{
    Register& state = stateOf(deviceUuid);
    // A task sent again may have started the next question already.
    if (state.questionUnderWay())
        return;
    // What came while the question was under way has a question of its own.
    if (!state.unresolved.isEmpty()) {
        askWhenDue(deviceUuid, false);
        return;
    }
    if (!state.readBacks.isEmpty()) {
        ask(deviceUuid, false);
        return;
    }
    deliverHeld(deviceUuid);
}

void TaskDispatcher::resendOver(const EntryPtr& entry)
{
    Register& state = stateOf(entry->deviceUuid);
    if (state.resending != entry)
        return;
    state.resending.reset();
    // A question its answer started takes up the tasks that waited.
    if (!state.questionUnderWay())
        deliverHeld(entry->deviceUuid);
}

void TaskDispatcher::deliverHeld(const QString& deviceUuid)
{
    Register& state = stateOf(deviceUuid);
    // The tasks that waited go on in their order (behind a task sent again;
    // those after a task still going once more are held again at the gate).
    QList<EntryPtr> waiting = std::exchange(state.held, {});
    for (const EntryPtr& entry : std::as_const(waiting)) {
        if (entry->is(Entry::Phase::Held))
            state.held.append(entry); // its refusal is still on its way: it goes then
        else
            deliver(entry);
    }
}

} // namespace Kkt
