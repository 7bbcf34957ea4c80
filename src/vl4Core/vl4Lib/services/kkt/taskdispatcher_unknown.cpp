// A task whose outcome is not known: asked of the register once the look for
// a late request is over (its documents since the send read back where it
// can), then attached, sent again or flagged.

#include "services/kkt/taskdispatcher_p.h"

namespace Kkt {

namespace {

// The most documents read back by number for one resolution: a few tasks
// given up on together (a burst cut off by a kill), never the register's
// whole day.
constexpr qint64 MostReadBack = 8;

} // namespace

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
    // a restart, the run that wrote it has ended): looking from now looks at
    // least as long from that byte.
    const IDevice* device = m_registers ? m_registers->knownDevice(deviceUuid) : nullptr;
    const int late = device ? device->lateRequestMs() : 0;
    return late > 0 ? monotonicMs() + late : 0;
}

void TaskDispatcher::askWhenDue(const QString& deviceUuid, bool persistent)
{
    Register& state = stateOf(deviceUuid);
    // A question under way takes up the tasks it finds waiting; whether they
    // wait longer is judged once it is answered.
    if (state.question == Register::Question::Asking || state.question == Register::Question::Reading)
        return;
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
    state.moveTo(Register::Question::Waiting);
    if (state.waitSetUntil >= due)
        return;
    state.waitSetUntil = due;
    VL_LOG_INFO("[KKT] op=ask-later device=", deviceUuid, " wait_ms=", wait);
    const QPointer<TaskDispatcher> self(this);
    QTimer::singleShot(int(qMin<qint64>(wait, std::numeric_limits<int>::max())), this, [self, deviceUuid, persistent, due] {
        if (!self)
            return;
        Register& waited = self->stateOf(deviceUuid);
        if (waited.waitSetUntil == due)
            waited.waitSetUntil = 0;
        if (waited.question == Register::Question::Waiting)
            self->askWhenDue(deviceUuid, persistent);
    });
}

QList<qint64> TaskDispatcher::documentsToRead(const QString& deviceUuid, const QList<EntryPtr>& entries,
                                              const LastDocument* last) const
{
    const IDevice* device = m_registers ? m_registers->knownDevice(deviceUuid) : nullptr;
    if (!device || !device->readsDocumentsByNumber() || !last || !last->knowsNumber() || last->openDocument == 1)
        return {};
    // The documents between each sale's counter and the last one, which a
    // sale's mark may name; none where more came than are read back.
    QList<qint64> numbers;
    for (const EntryPtr& entry : entries) {
        if (!entry->task || entry->before < 0 || last->documentNumber - entry->before > MostReadBack
            || OutcomeResolver::expectedOf(entry->task.data(), entry->context).saleMark.isEmpty())
            continue;
        for (qint64 number = entry->before + 1; number < last->documentNumber; ++number) {
            if (!numbers.contains(number))
                numbers.append(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void TaskDispatcher::readNextDocument(const QString& deviceUuid)
{
    Register& state = stateOf(deviceUuid);
    if (state.toRead.isEmpty()) {
        // All read: the tasks are resolved by what the register told.
        state.moveTo(Register::Question::Idle);
        const QList<EntryPtr> entries = std::exchange(state.resolving, {});
        const std::optional<LastDocument> last = std::exchange(state.last, std::nullopt);
        const QHash<qint64, LastDocument> documents = std::exchange(state.documents, {});
        resolveAll(entries, last ? &*last : nullptr, documents);
        questionOver(deviceUuid);
        return;
    }
    const qint64 number = state.toRead.takeFirst();
    auto query = QSharedPointer<LastDocumentTask>::create();
    query->tellOnly = true;
    query->number = number;
    const EntryPtr question = newEntry(deviceUuid, query, {});
    question->query = true;
    const QPointer<TaskDispatcher> self(this);
    question->result = std::make_shared<QueryOutcome>(
        [self, deviceUuid, number](const std::optional<IDevice::PromiseAnswer>& answer) {
            if (!self)
                return;
            // Only the document asked for counts (a driver that cannot read
            // by number answers its last one).
            if (answer && answer->errorCode == 0) {
                const LastDocument read = LastDocument::fromJson(answer->answer.object());
                if (read.documentNumber == number)
                    self->stateOf(deviceUuid).documents.insert(number, read);
            }
            self->readNextDocument(deviceUuid);
        });
    VL_LOG_INFO("[KKT] op=read-document device=", deviceUuid, " number=", number);
    deliver(question);
}

void TaskDispatcher::resolveAll(const QList<EntryPtr>& entries, const LastDocument* last,
                                const QHash<qint64, LastDocument>& documents)
{
    for (qsizetype at = 0; at < entries.size(); ++at)
        resolve(entries.at(at), last, at + 1 == entries.size(), documents);
}

void TaskDispatcher::resolve(const EntryPtr& entry, const LastDocument* last, bool newest,
                             const QHash<qint64, LastDocument>& documents)
{
    if (!entry->task) {
        flag(entry, KktTexts::tr(KktTexts::TaskUnreadable), last);
        return;
    }
    // An unmoved counter proves that the register never got the task only
    // where the question went after it over a link answered in order; a
    // wait for a late request is no proof.
    const IDevice* device = m_registers ? m_registers->knownDevice(entry->deviceUuid) : nullptr;
    const OutcomeResolver::Request request =
        device && device->answersInOrder() ? OutcomeResolver::Request::Over : OutcomeResolver::Request::MayStillRun;
    const OutcomeResolver::Expected expected = OutcomeResolver::expectedOf(entry->task.data(), entry->context);
    // The task's document is among those since its counter: the register's
    // last one, or, read back by number, the one that names its sale. Only
    // the newest task sent can be the last document where nothing more was
    // read; any earlier one is beyond what the register tells.
    qint64 chosen = -1;
    const bool covered = [&] {
        if (entry->before < 0 || !last || !last->knowsNumber())
            return false;
        for (qint64 number = entry->before + 1; number < last->documentNumber; ++number) {
            if (!documents.contains(number))
                return false;
        }
        return true;
    }();
    const OutcomeResolver::Decision decision =
        newest || covered
            ? OutcomeResolver::decideAmong(expected, entry->before, last, documents, request, &chosen)
            : OutcomeResolver::Decision{OutcomeResolver::Verdict::Check, OutcomeResolver::Reason::MoreDocuments};
    VL_LOG_INFO("[KKT] op=resolve entry=", entry->uuid, " verdict=", int(decision.verdict), " reason=",
                OutcomeResolver::reasonText(decision.reason), " document=", chosen);
    switch (decision.verdict) {
    case OutcomeResolver::Verdict::Attach:
        attach(entry, chosen >= 0 && chosen != last->documentNumber ? documents.value(chosen) : *last);
        return;
    case OutcomeResolver::Verdict::SendAgain:
        sendAgain(entry);
        return;
    case OutcomeResolver::Verdict::Check:
        flag(entry, OutcomeResolver::reasonText(decision.reason), last,
             OutcomeResolver::asksForDocument(decision.reason) ? OutcomeResolver::lookForText(decision.reason)
                                                               : QString());
        return;
    }
}

void TaskDispatcher::sendAgain(const EntryPtr& entry)
{
    notReached(entry, true);
    m_entries.insert(entry->uuid, entry);
    deliver(entry);
}

void TaskDispatcher::notReached(const EntryPtr& entry, bool again)
{
    // The execution's own journal row says it never reached the register;
    // the next one gets a row of its own.
    if (again)
        markSentAgain(entry, entry->journalUuid);
    forget(entry);
    entry->moveTo(Entry::Phase::Queued);
    entry->journalUuid.clear();
    entry->before = -1;
}

void TaskDispatcher::markSentAgain(const EntryPtr& entry, const QString& journalUuid)
{
    if (journalUuid.isEmpty())
        return;
    JournalEnd end = journalEndOf(entry);
    end.journalUuid = journalUuid;
    end.errorCode = SentAgainCode;
    end.errorText = KktTexts::tr(KktTexts::SentAgain);
    m_writer->post([end](JournalWriter::Batch& batch) { writeJournalEnd(batch, end); });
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

void TaskDispatcher::flag(const EntryPtr& entry, const QString& reason, const LastDocument* last, const QString& look,
                          const QJsonObject* answer)
{
    forget(entry);
    entry->moveTo(Entry::Phase::Check);
    const QString label = checkLabel(entry);
    JournalEnd end = journalEndOf(entry);
    const QString row = end.journalUuid == entry->uuid ? QString() : end.journalUuid;
    // Where the register could not tell whether it made the receipt, the
    // person is asked to look for the receipt itself.
    const QString receipt = receiptText(entry->context);
    const bool looks = !look.isEmpty() && !receipt.isEmpty();
    QString text = KktTexts::tr(KktTexts::CheckRegisterOf).arg(looks ? look.arg(reason, receipt) : reason);
    if (!receipt.isEmpty() && !looks)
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
