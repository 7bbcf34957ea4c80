// A task whose outcome is not known: asked of the register once it can no
// longer execute the request, then attached, sent again or flagged.

#include "services/kkt/taskdispatcher_p.h"

namespace Kkt {

void TaskDispatcher::unknownOutcome(const EntryPtr& entry, const QString& why)
{
    forget(entry);
    VL_LOG_WARNING("[KKT] op=outcome-unknown entry=", entry->uuid, " task=", entry->task ? entry->task->name() : QString(),
                   " device=", entry->deviceUuid, " before=", entry->before, " msg=", why);
    entry->lateUntil = lateUntilOf(entry->deviceUuid);
    stateOf(entry->deviceUuid).unresolved.append(entry);
    askWhenDue(entry->deviceUuid, entry->persistent);
}

qint64 TaskDispatcher::lateUntilOf(const QString& deviceUuid) const
{
    // The driver gave up after the request's last byte was written (or, after
    // a restart, the run that wrote it has ended): waiting from now waits at
    // least as long from that byte.
    const IDevice* device = m_registers ? m_registers->knownDevice(deviceUuid) : nullptr;
    const int late = device ? device->lateRequestMs() : 0;
    return late > 0 ? monotonicMs() + late : 0;
}

void TaskDispatcher::askWhenDue(const QString& deviceUuid, bool persistent)
{
    Register& state = stateOf(deviceUuid);
    qint64 due = 0;
    for (const EntryPtr& entry : std::as_const(state.unresolved)) {
        due = qMax(due, entry->lateUntil);
        // A task taken up after a restart has its question offered until the register answers.
        persistent = persistent || entry->persistent;
    }
    const qint64 wait = due - monotonicMs();
    if (wait <= 0) {
        ask(deviceUuid, persistent);
        return;
    }
    // The register's tasks wait at the gate meanwhile, as for a question.
    state.asking = true;
    if (std::exchange(state.lateWait, true))
        return;
    VL_LOG_INFO("[KKT] op=ask-later device=", deviceUuid, " wait_ms=", wait);
    const QPointer<TaskDispatcher> self(this);
    QTimer::singleShot(int(qMin<qint64>(wait, std::numeric_limits<int>::max())), this, [self, deviceUuid, persistent] {
        if (!self)
            return;
        self->stateOf(deviceUuid).lateWait = false;
        self->askWhenDue(deviceUuid, persistent);
    });
}

void TaskDispatcher::resolve(const EntryPtr& entry, const LastDocument* last, bool newest)
{
    if (!entry->task) {
        flag(entry, KktTexts::tr(KktTexts::TaskUnreadable), last);
        return;
    }
    // Only the newest task sent can be the register's last document; any
    // earlier one is beyond what the register tells.
    const OutcomeResolver::Decision decision =
        newest ? OutcomeResolver::decide(OutcomeResolver::expectedOf(entry->task.data(), entry->context), entry->before,
                                         last, false,
                                         entry->lateUntil > monotonicMs() ? OutcomeResolver::Request::MayStillRun
                                                                          : OutcomeResolver::Request::Over)
               : OutcomeResolver::Decision{OutcomeResolver::Verdict::Check, OutcomeResolver::Reason::MoreDocuments};
    VL_LOG_INFO("[KKT] op=resolve entry=", entry->uuid, " verdict=", int(decision.verdict), " reason=",
                OutcomeResolver::reasonText(decision.reason));
    switch (decision.verdict) {
    case OutcomeResolver::Verdict::Attach:
        attach(entry, *last);
        return;
    case OutcomeResolver::Verdict::SendAgain: {
        // The execution's own journal row says it never reached the
        // register; the next one gets a row of its own.
        if (!entry->journalUuid.isEmpty()) {
            JournalEnd end = journalEndOf(entry);
            end.journalUuid = entry->journalUuid;
            end.errorCode = SentAgainCode;
            end.errorText = KktTexts::tr(KktTexts::SentAgain);
            m_writer->post([end](JournalWriter::Batch& batch) { writeJournalEnd(batch, end); });
        }
        entry->moveTo(Entry::Phase::Queued);
        entry->journalUuid.clear();
        entry->before = -1;
        m_entries.insert(entry->uuid, entry);
        deliver(entry);
        return;
    }
    case OutcomeResolver::Verdict::Check:
        flag(entry, OutcomeResolver::reasonText(decision.reason), last,
             OutcomeResolver::asksForDocument(decision.reason));
        return;
    }
}

void TaskDispatcher::attach(const EntryPtr& entry, const LastDocument& last)
{
    // The register's document in place of the answer that never came.
    const QJsonObject document = last.toJson();
    const IDevice* device = m_registers ? m_registers->knownDevice(entry->deviceUuid) : nullptr;
    const IDevice::PromiseAnswer answer{device ? device->name() : QString(),
                                        QJsonDocument(QJsonObject{{QStringLiteral("last_document"), document}}), 0,
                                        QString()};
    JournalEnd journal = journalEndOf(entry);
    journal.completed = true;
    journal.answer = compact(document);
    forget(entry);
    m_entries.remove(entry->uuid);
    VL_LOG_INFO("[KKT] op=attach entry=", entry->uuid, " document=", last.documentNumber);
    storeAnswer(entry, answer, journal);
}

void TaskDispatcher::flag(const EntryPtr& entry, const QString& reason, const LastDocument* last,
                          bool lookForDocument, const QJsonObject* answer)
{
    forget(entry);
    entry->moveTo(Entry::Phase::Check);
    const QString label = checkLabel(entry);
    JournalEnd end = journalEndOf(entry);
    const QString row = end.journalUuid == entry->uuid ? QString() : end.journalUuid;
    // Where the register could not tell whether it made the receipt, the
    // person is asked to look for the receipt itself.
    const QString receipt = receiptText(entry->context);
    QString text = KktTexts::tr(KktTexts::CheckRegisterOf)
                       .arg(lookForDocument && !receipt.isEmpty() ? KktTexts::tr(KktTexts::LookForDocument).arg(reason, receipt)
                                                                 : reason);
    if (!receipt.isEmpty() && !lookForDocument)
        text += QLatin1Char(' ') + QStringLiteral("(%1)").arg(receipt);
    if (!row.isEmpty())
        text += QLatin1Char(' ') + KktTexts::tr(KktTexts::OfTaskRow).arg(row);
    end.errorCode = NeedsCheckCode;
    end.errorText = text;
    QJsonObject found{{QStringLiteral("check"), text}};
    if (last)
        found.insert(QStringLiteral("last_document"), last->toJson());
    if (answer)
        found.insert(QStringLiteral("answer"), *answer);
    const QString uuid = entry->uuid;
    const qint64 now = nowSeconds();
    VL_LOG_WARNING("[KKT] op=check entry=", uuid, " msg=", text);
    const QPointer<TaskDispatcher> self(this);
    vl::then(m_writer->submit([uuid, found, end, now, context = entry->context](JournalWriter::Batch& batch) {
        keepRowForCheck(batch, uuid, Check, found, now);
        writeJournalEnd(batch, end);
        closeReceiptRows(batch, context, end.journalUuid, false, now);
    }),
        vl::guiContext(), [self, entry, label, text](QFuture<void> done) {
            const KktPrintingShared::Settled<void> written = KktPrintingShared::settle(done);
            entry->result->fail(std::make_exception_ptr(TextException(KktTexts::tr(KktTexts::CheckRegister), text)));
            if (!self)
                return;
            // Unwritten, the row stays sent in the store: the next start asks again.
            self->m_entries.remove(entry->uuid);
            if (written.done)
                self->entryEnded(entry);
            self->addCheck(entry->deviceUuid, entry->uuid, label);
            emit self->needsCheck(text);
        });
}

} // namespace Kkt
