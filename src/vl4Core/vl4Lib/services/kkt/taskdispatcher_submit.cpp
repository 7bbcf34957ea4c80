// A task submitted, written to the queue, handed to its register and its
// answer taken and stored (or the store written to and failed).

#include "services/kkt/taskdispatcher_p.h"
#include "services/kkt/taskjournal.h"

namespace Kkt {

TaskDispatcher::EntryPtr TaskDispatcher::newEntry(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                                   const TaskContext& context) const
{
    auto entry = EntryPtr::create();
    entry->uuid = KktPrintingShared::newRowUuid();
    entry->deviceUuid = deviceUuid;
    entry->task = task;
    entry->context = context;
    entry->kept = task && TaskCodec::isKept(*task);
    return entry;
}

template <typename OutcomeType, typename Result>
QFuture<Result> TaskDispatcher::submitWith(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                           const TaskContext& context)
{
    const EntryPtr entry = newEntry(deviceUuid, task, context);
    auto outcome = std::make_shared<OutcomeType>();
    entry->result = outcome;
    if (QThread::currentThread() == thread()) {
        submitHere(entry);
        return outcome->future();
    }
    return vl::onObjectThread<Result>(
        this,
        [this, entry, outcome] {
            submitHere(entry);
            return outcome->future();
        },
        TextException(KktTexts::tr(KktTexts::ServiceStopped), {}));
}

QFuture<IDevice::PromiseAnswer> TaskDispatcher::submit(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                                       const TaskContext& context)
{
    return submitWith<AnswerOutcome, IDevice::PromiseAnswer>(deviceUuid, task, context);
}

QFuture<QJsonObject> TaskDispatcher::submitForObject(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                                     const TaskContext& context)
{
    return submitWith<ObjectOutcome, QJsonObject>(deviceUuid, task, context);
}

void TaskDispatcher::submitHere(const EntryPtr& entry)
{
    // A task that is not kept has no queue row for recover() to find.
    if (!entry->kept) {
        deliver(entry);
        return;
    }
    m_known.insert(entry->uuid);
    m_entries.insert(entry->uuid, entry);
    entryStarted(entry);
    const qint64 now = nowSeconds();
    // The row's texts are made by the preparation; the register gets the
    // task only after the row is committed, so nothing changes it meanwhile.
    auto values = std::make_shared<QVariantList>();
    m_writer->post(
        [values](JournalWriter::Batch& batch) {
            batch.write(QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, context, state, created_at, "
                                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        *values);
        },
        [values, entry, now] {
            *values = {entry->uuid, entry->deviceUuid, QString::fromUtf8(TaskCodec::formText(*entry->task)),
                       QString::fromUtf8(entry->context.toText()), int(Queued), now, now};
        },
        [committed = m_committed, entry](std::exception_ptr failure) { Committed::add(committed, entry, failure); });
}

void TaskDispatcher::Committed::add(const std::shared_ptr<Committed>& inbox, const EntryPtr& entry,
                                    std::exception_ptr failure)
{
    {
        QMutexLocker lock(&inbox->mutex);
        inbox->rows.append({entry, failure});
        if (std::exchange(inbox->posted, true))
            return;
    }
    QMetaObject::invokeMethod(
        vl::guiContext(), [inbox] { inbox->handOn(); }, Qt::QueuedConnection);
}

void TaskDispatcher::Committed::addRemoved(const std::shared_ptr<Committed>& inbox, const QString& uuid)
{
    QMutexLocker lock(&inbox->mutex);
    inbox->removed.append(uuid);
    post(inbox, lock);
}

void TaskDispatcher::Committed::addStored(const std::shared_ptr<Committed>& inbox, StoredOutcome outcome)
{
    QMutexLocker lock(&inbox->mutex);
    inbox->outcomes.append(std::move(outcome));
    post(inbox, lock);
}

void TaskDispatcher::Committed::post(const std::shared_ptr<Committed>& inbox, QMutexLocker<QMutex>& lock)
{
    if (std::exchange(inbox->posted, true))
        return;
    lock.unlock();
    QMetaObject::invokeMethod(
        vl::guiContext(), [inbox] { inbox->handOn(); }, Qt::QueuedConnection);
}

void TaskDispatcher::Committed::handOn()
{
    QList<std::pair<EntryPtr, std::exception_ptr>> taken;
    QStringList gone;
    QList<StoredOutcome> ended;
    {
        QMutexLocker lock(&mutex);
        taken.swap(rows);
        gone.swap(removed);
        ended.swap(outcomes);
        posted = false;
    }
    for (const auto& [entry, failure] : std::as_const(taken)) {
        if (failure && dispatcher)
            dispatcher->notQueued(entry, failure);
        else if (failure)
            entry->result->fail(notQueuedFailure(entry->context, failure));
        else if (dispatcher)
            dispatcher->deliver(entry);
        // else the service stopped: the caller gets its answer for that.
    }
    for (const QString& uuid : std::as_const(gone)) {
        if (dispatcher)
            dispatcher->rowRemoved(uuid);
    }
    for (const StoredOutcome& outcome : std::as_const(ended)) {
        if (dispatcher)
            dispatcher->stored(outcome);
        else if (outcome.done)
            outcome.entry->result->finish(outcome.answer);
        else
            outcome.entry->result->fail(outcome.failure);
    }
}

void TaskDispatcher::notQueued(const EntryPtr& entry, std::exception_ptr failure)
{
    // Nothing of the task is stored and it never went: it ends here, and its
    // receipt may be sold again at once.
    m_entries.remove(entry->uuid);
    m_known.remove(entry->uuid);
    entryEnded(entry);
    entry->result->fail(notQueuedFailure(entry->context, failure));
}

JournalWriter::Done TaskDispatcher::removalReport(const QString& uuid) const
{
    return [committed = m_committed, uuid](std::exception_ptr failure) {
        // A row the writer could not remove stays queued: its entry stays known.
        if (!failure)
            Committed::addRemoved(committed, uuid);
    };
}

void TaskDispatcher::rowRemoved(const QString& uuid)
{
    // A recovery under way may have read the row before it went: the entry
    // stays known until that recovery has taken up what it read.
    m_removedRows.append(uuid);
    if (m_recoveriesUnderWay == 0)
        forgetRemovedRows();
}

void TaskDispatcher::forgetRemovedRows()
{
    for (const QString& removed : std::exchange(m_removedRows, {}))
        m_known.remove(removed);
}

void TaskDispatcher::deliver(const EntryPtr& entry)
{
    if (!entry->result)
        entry->result = std::make_shared<AnswerOutcome>();
    const QPointer<TaskDispatcher> self(this);
    const auto take = [self, entry](const KktPrintingShared::Settled<IDevice::PromiseAnswer>& done) {
        if (self)
            self->answered(entry, done);
        else
            entry->result->settleFrom(done);
    };
    IDevice* device = gatedDevice(entry);
    if (!device) {
        take({noDeviceAnswer(entry), {}});
        return;
    }
    // A register answers on its own thread, the GUI thread: the answer is
    // taken there at once; one that comes on another thread is carried over.
    device->addTask(entry->task, false, [take](const KktPrintingShared::Settled<IDevice::PromiseAnswer>& done) {
        // With no application object left (a register going at exit) there
        // is no GUI thread to carry it to: it is taken where it came.
        QObject* gui = vl::guiContext();
        if (!gui || QThread::currentThread() == gui->thread())
            take(done);
        else
            QMetaObject::invokeMethod(gui, [take, done] { take(done); }, Qt::QueuedConnection);
    });
}

QFuture<IDevice::PromiseAnswer> TaskDispatcher::handOver(const EntryPtr& entry)
{
    IDevice* device = gatedDevice(entry);
    if (!device)
        return QtFuture::makeReadyFuture(noDeviceAnswer(entry));
    return device->addTask(entry->task, false);
}

IDevice* TaskDispatcher::gatedDevice(const EntryPtr& entry)
{
    IDevice* device = m_registers ? m_registers->deviceByUuid(entry->deviceUuid) : nullptr;
    if (!device)
        return nullptr;
    // The gate goes on once per device object (a reload makes a new one).
    QPointer<IDevice>& gated = m_gated[entry->deviceUuid];
    if (gated != device) {
        gated = device;
        // Another object may drive another register (or the same one
        // otherwise): its counter is learnt anew.
        Register& state = stateOf(entry->deviceUuid);
        if (state.device != device) {
            state.device = device;
            state.counter = -1;
            state.canAsk = true;
            state.learnFailed = false;
            state.counterless = false;
        }
        const QString deviceUuid = entry->deviceUuid;
        const QPointer<TaskDispatcher> self(this);
        device->setDispatchGate([self, deviceUuid](const QSharedPointer<ITask>& task) {
            return self ? self->gate(deviceUuid, task) : QtFuture::makeReadyFuture();
        });
    }
    m_inFlight.insert(inFlightKey(entry->deviceUuid, entry->task.data()), entry);
    return device;
}

void TaskDispatcher::answered(const EntryPtr& entry, const KktPrintingShared::Settled<IDevice::PromiseAnswer>& settled)
{
    // Whatever became of it, the gates that waited for this answer go on
    // once it has been taken (those behind a task sent once more are held
    // there). The answer of the task sent once more lets the kept tasks held
    // behind it go, unless it is offered to the register again (never
    // delivered to it).
    const bool resent = stateOf(entry->deviceUuid).resending == entry && !entry->is(Entry::Phase::Held);
    const auto release = qScopeGuard([this, entry, resent] {
        releaseAwaiting(entry);
        if (resent && !entry->is(Entry::Phase::Queued))
            resendOver(entry);
    });
    if (entry->cancelled && !entry->handedOver()) {
        // Refused at the gate (or not delivered) while its cancellation is
        // written, or after: nothing of it is on its way now. A committed
        // cancellation ends it here; one still being written ends it, or,
        // failing, sends it on.
        forget(entry);
        if (entry->is(Entry::Phase::Held))
            entry->moveTo(Entry::Phase::Queued);
        stateOf(entry->deviceUuid).held.removeOne(entry);
        if (!entry->cancelledText.isEmpty()) {
            if (!entry->is(Entry::Phase::Ended))
                endCancelled(entry);
            return;
        }
        entry->parked = !entry->is(Entry::Phase::Ended);
        return;
    }
    if (entry->is(Entry::Phase::Held)) {
        // Refused at the gate to wait for a question of the register (or its
        // task sent once more): it goes again once that is over.
        entry->moveTo(Entry::Phase::Queued);
        forget(entry);
        Register& state = stateOf(entry->deviceUuid);
        if (!state.holdsBack(entry) && state.held.removeOne(entry))
            deliver(entry);
        return;
    }
    const bool sent = entry->handedOver() && !entry->query;
    const bool unknown = sent && entry->kept && (!settled.value || isUnknownAnswer(*settled.value));
    if (entry->handedOver() && (entry->kept || entry->query) && settled.value
        && settled.value->errorCode == AnswerCode::NotSent && !entry->sentOnceMore && !givenUp(entry)) {
        // The driver made no connection for the request or wrote nothing of
        // it: the register never got the task, which goes once more after
        // the pause between deliveries (a register still not reached then
        // has its caller told so). It keeps its place: the register's later
        // kept tasks wait for it. Its execution's journal row says that it
        // went once more when it does.
        entry->sentOnceMore = true;
        const QString ran = entry->journalUuid;
        notReached(entry, false);
        if (entry->kept)
            stateOf(entry->deviceUuid).resending = entry;
        const QPointer<TaskDispatcher> self(this);
        QTimer::singleShot(m_delayMs, this, [self, entry, ran] {
            if (!self)
                return;
            // Given up by its caller meanwhile: it ends as a delivery given
            // up between two deliveries does (retry()), never sent again, its
            // journal row keeping the driver's answer, and the tasks after it
            // go on. (A cancellation is refused once it went.)
            if (self->givenUp(entry)) {
                self->answered(entry, {givenUpAnswer(), {}});
                return;
            }
            self->markSentAgain(entry, ran);
            self->deliver(entry);
        });
        return;
    }
    AnswerFacts facts;
    if (sent && entry->kept) {
        // What the register's counter is now: named by the answer, or not
        // known after an answer that does not name it; a refusal of the
        // register made no document.
        Register& state = stateOf(entry->deviceUuid);
        if (unknown) {
            state.counter = -1;
        } else if (settled.value->errorCode == 0) {
            if (m_answerReader)
                facts = m_answerReader(entry->context, entry->family, *settled.value);
            state.counter = facts.documentNumber > 0 ? facts.documentNumber : -1;
            state.learnFailed = false;
            state.counterless = false;
        }
    }
    if (unknown) {
        unknownOutcome(entry, settled.value ? settled.value->error : textOfFailure(settled.error));
        return;
    }
    if (facts.readBack && stateOf(entry->deviceUuid).canAsk) {
        // The answer lacks what the register's last document tells: asked
        // before anything else goes to the register.
        forget(entry);
        entry->pendingAnswer = *settled.value;
        entry->namedNumber = facts.documentNumber;
        stateOf(entry->deviceUuid).readBacks.append(entry);
        ask(entry->deviceUuid, false);
        return;
    }
    if (!settled.value) {
        abandon(entry, settled.error);
        return;
    }
    // A question of a register that is gone is not offered again.
    const bool deviceGone = entry->query && !(m_registers && m_registers->deviceByUuid(entry->deviceUuid));
    // Given up by its caller: ended with the answer it has.
    const bool given = givenUp(entry);
    if (given)
        m_givenUp.removeIf([&entry](const QWeakPointer<ITask>& task) { return task.isNull() || task == entry->task; });
    if (settled.value->errorCode == NotDeliveredCode && !entry->handedOver() && entry->persistent && !deviceGone
        && !given) {
        forget(entry);
        if (!std::exchange(entry->told, true) && !entry->query)
            emit notDelivered(entry->task->name(), settled.value->error);
        offerAgain(entry, entry->pauseMs);
        entry->pauseMs = qMin(entry->pauseMs * 2, qMax(m_longestPauseMs, m_delayMs));
        return;
    }
    if (settled.value->errorCode == NotDeliveredCode && !entry->handedOver() && m_attempts > 1 && !entry->retried
        && !deviceGone && !given) {
        forget(entry);
        retry(entry);
        return;
    }
    complete(entry, *settled.value);
}

void TaskDispatcher::offerAgain(const EntryPtr& entry, int pauseMs)
{
    const QPointer<TaskDispatcher> self(this);
    QTimer::singleShot(qMax(0, pauseMs), this, [self, entry] {
        if (!self)
            return;
        if (entry->cancelled) {
            entry->parked = !entry->is(Entry::Phase::Ended);
            return;
        }
        vl::then(self->handOver(entry), vl::guiContext(), [self, entry](QFuture<IDevice::PromiseAnswer> done) {
            const KktPrintingShared::Settled<IDevice::PromiseAnswer> settled = KktPrintingShared::settle(done);
            if (self)
                self->answered(entry, settled);
            else
                entry->result->settleFrom(settled);
        });
    });
}

void TaskDispatcher::retry(const EntryPtr& entry)
{
    const QPointer<TaskDispatcher> self(this);
    std::function<QFuture<IDevice::PromiseAnswer>()> attempt = [self, entry]() -> QFuture<IDevice::PromiseAnswer> {
        if (!self)
            return QtFuture::makeReadyFuture(stoppedAnswer());
        // Given up by its caller between two deliveries: no further one.
        if (self->givenUp(entry))
            return QtFuture::makeReadyFuture(givenUpAnswer());
        return vl::then(self->handOver(entry), vl::guiContext(), [self, entry](const IDevice::PromiseAnswer& answer) {
            if (answer.errorCode == NotDeliveredCode && !entry->handedOver()) {
                if (self)
                    self->forget(entry);
                throw NotDeliveredException(answer);
            }
            return answer;
        });
    };
    const int attempts = m_attempts - 1;
    const int delayMs = m_delayMs;
    QTimer::singleShot(m_delayMs, this, [self, entry, attempt, attempts, delayMs] {
        vl::then(Repeater::repeat<IDevice::PromiseAnswer, NotDeliveredException>(attempt, attempts, delayMs),
            vl::guiContext(), [self, entry](QFuture<IDevice::PromiseAnswer> done) {
                KktPrintingShared::Settled<IDevice::PromiseAnswer> settled;
                try {
                    settled.value = done.result();
                } catch (const NotDeliveredException& undelivered) {
                    settled.value = undelivered.answer();
                } catch (...) {
                    settled.error = std::current_exception();
                }
                // The last delivery's answer is taken as any other (no
                // further deliveries for a register still not reached).
                entry->retried = true;
                if (self)
                    self->answered(entry, settled);
                else
                    entry->result->settleFrom(settled);
            });
    });
}

void TaskDispatcher::abandon(const EntryPtr& entry, const std::exception_ptr& error)
{
    forget(entry);
    m_entries.remove(entry->uuid);
    if (entry->kept)
        entry->moveTo(Entry::Phase::Retiring);
    entryEnded(entry);
    if (entry->kept) {
        const QString uuid = entry->uuid;
        postRemoval(m_writer, uuid, removalReport(uuid));
    }
    error ? entry->result->fail(error) : entry->result->cancel();
}

void TaskDispatcher::complete(const EntryPtr& entry, const IDevice::PromiseAnswer& answer)
{
    forget(entry);
    m_entries.remove(entry->uuid);
    if (!entry->kept) {
        entry->result->finish(answer);
        return;
    }
    entry->moveTo(Entry::Phase::Retiring);
    const QString uuid = entry->uuid;
    const QList<AnswerHandler> handlers = handlersOf(entry->context);
    // A receipt the register refused keeps its link to the journal row, so
    // that a repetition from there stores its fiscal data.
    const bool linkReceipt = answer.errorCode != 0 && !entry->journalUuid.isEmpty()
                             && entry->context.isSale();
    if (handlers.isEmpty() && !linkReceipt) {
        entryEnded(entry);
        postRemoval(m_writer, uuid, removalReport(uuid));
        entry->result->finish(answer);
        return;
    }
    storeAnswer(entry, answer, {});
}

void TaskDispatcher::storeAnswer(const EntryPtr& entry, const IDevice::PromiseAnswer& answer, const JournalEnd& journal)
{
    // The outcome and the row's end are one transaction: a restart finds
    // either the row (sent, or with its answer) or the outcome, never both.
    entry->moveTo(Entry::Phase::Retiring);
    const std::shared_ptr<Committed> committed = m_committed;
    auto findings = std::make_shared<QStringList>();
    vl::then(storeOutcome(handlersOf(entry->context), entry->uuid, outcomeContext(entry), answer, journal, findings),
             [committed, entry, answer, findings](QFuture<void> done) {
        const KktPrintingShared::Settled<void> stored = KktPrintingShared::settle(done);
        // The rest on the GUI thread, where the dispatcher's books are, with
        // the other outcomes of the same commit.
        Committed::addStored(committed, {entry, answer, *findings, stored.done ? std::exception_ptr() : stored.error,
                                         stored.done});
    });
}

void TaskDispatcher::stored(const StoredOutcome& outcome)
{
    const EntryPtr& entry = outcome.entry;
    const bool fromKeep = std::exchange(entry->fromKeep, false);
    if (fromKeep)
        --m_keptStoring;
    if (const std::shared_ptr<Unstored> unstored = m_unstored.value(entry->uuid)) {
        // An answer offered to the store again: it stays kept until it is in.
        unstored->storing = false;
        if (!outcome.done && !isStoredElsewhere(outcome.failure)) {
            entry->moveTo(Entry::Phase::Answered);
            return;
        }
        m_unstored.remove(entry->uuid);
        VL_LOG_INFO("[KKT] op=store-outcome status=ok entry=", entry->uuid, " kept=", m_unstored.size());
        if (m_unstored.isEmpty()) {
            m_storeRetry.stop();
            m_toldStoreFull = false;
            forgetKeptAnswers();
        }
    }
    if (!outcome.done && isStoredElsewhere(outcome.failure)) {
        // The register's document is another task's: not this one's record.
        m_entries.insert(entry->uuid, entry);
        entry->moveTo(Entry::Phase::Sent);
        flag(entry, OutcomeResolver::reasonText(OutcomeResolver::Reason::StoredElsewhere), nullptr);
        return;
    }
    if (!outcome.done) {
        keepUnstored(entry, outcome.answer, outcome.failure);
        return;
    }
    if (fromKeep)
        forgetKeptAnswers();
    entryEnded(entry);
    // A row found wrong stays (as a check); any other went with the outcome.
    if (outcome.findings.isEmpty())
        rowRemoved(entry->uuid);
    else
        addCheck(entry->deviceUuid, entry->uuid, checkLabel(entry));
    entry->result->finish(outcome.answer);
}

void TaskDispatcher::endOpenRun(JournalWriter::Batch& batch, const QString& journalUuid,
                                const IDevice::PromiseAnswer& answer, qint64 now)
{
    std::optional<KktTask> open = batch.readOne<KktTask>(
        QStringLiteral("SELECT * FROM kkt_task WHERE uuid = ? AND completed_at IS NULL"), {journalUuid});
    if (!open)
        return;
    KktTask& record = *open;
    TaskJournal::endRow(record, answer.answer, answer.errorCode, answer.error, now);
    batch.insertWithOutbox(record);
}

QFuture<void> TaskDispatcher::storeOutcome(const QList<AnswerHandler>& handlers, const QString& uuid,
                                           const TaskContext& context, const IDevice::PromiseAnswer& answer,
                                           const JournalEnd& journal, std::shared_ptr<QStringList> findings)
{
    return m_writer->submit([handlers, uuid, context, answer, journal, findings](JournalWriter::Batch& batch) {
        QStringList found;
        QStringList held;
        for (const AnswerHandler& handler : handlers) {
            const Findings of = handler(batch, context, answer);
            found += of.texts;
            held += of.held;
        }
        const qint64 now = nowSeconds();
        const QString runJournal = context.runJournalUuid;
        if (!journal.journalUuid.isEmpty())
            writeJournalEnd(batch, journal);
        else if (!runJournal.isEmpty())
            endOpenRun(batch, runJournal, answer, now);
        if (answer.errorCode == 0)
            closeReceiptRows(batch, context, journal.journalUuid, true, now);
        if (answer.errorCode != 0 && !runJournal.isEmpty() && context.isSale())
            batch.write(QStringLiteral("INSERT OR REPLACE INTO kkt_task_receipt (journal_uuid, context, created_at) "
                                       "VALUES (?, ?, ?)"),
                        {runJournal, QString::fromUtf8(context.toText()), now});
        if (found.isEmpty()) {
            deleteRow(batch, uuid);
        } else {
            // Stored as the register gave it, and kept for a person to check;
            // the journal row says so (its completion stays).
            const QString text = KktTexts::tr(KktTexts::CheckRegisterOf).arg(found.join(QStringLiteral("; ")));
            QJsonObject kept{{QStringLiteral("check"), text}};
            if (!held.isEmpty())
                kept.insert(QStringLiteral("held"), QJsonArray::fromStringList(held));
            keepRowForCheck(batch, uuid, StoredCheck, kept, now);
            const QString flagged = context.flaggedJournalUuid();
            if (!flagged.isEmpty()) {
                JournalEnd mark;
                mark.journalUuid = flagged;
                mark.deviceUuid = context.deviceUuid;
                mark.errorCode = NeedsCheckCode;
                mark.errorText = text + QLatin1Char(' ') + receiptText(context);
                mark.now = now;
                mark.keepCompletion = true;
                writeJournalEnd(batch, mark);
            }
            VL_LOG_WARNING("[KKT] op=check entry=", uuid, " msg=", text);
        }
        if (findings)
            *findings = found;
    });
}

} // namespace Kkt
