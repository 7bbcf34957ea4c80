/*
 * Keeps the dispatcher's records of which task is where and turns outcomes into journal rows.
 * Queue entries and registers each move through checked steps, and entryStarted() and entryEnded()
 * keep the tables that tell whether a receipt or a repetition is busy. Whether a receipt may be
 * sold is judged from the database and the entries in memory together. Reads run directly through
 * AsyncSQLQuery::execHere, while changes to the journal and queue rows go through a JournalWriter
 * batch.
 */
#include "services/kkt/taskdispatcher_p.h"

namespace Kkt {

namespace {

// Evaluated when the dispatcher is constructed, where the paths of the marks and the kept answers
// are derived from it, so a database opened later does not change them.
QString storePath()
{
    return DbConnectionManager::instance() ? DbConnectionManager::instance()->database().databaseName() : QString();
}

} // namespace

// Checks a step against the table below and reports one that is not in it, but takes it all the
// same unless the entry has ended. A held entry, for example, must return to Queued before it is
// Sent; going straight there is reported.
void TaskDispatcher::Entry::moveTo(Phase next)
{
    using enum Phase;
    const Phase now = phase.load();
    if (now == next)
        return;
    // The steps an entry takes; any other is a fault of the dispatcher's.
    // An ended entry stays ended (its receipt is counted free once).
    bool known = false;
    switch (now) {
    case Queued:
        known = next == Held || next == Sent || next == Retiring || next == Ended;
        break;
    case Held:
        known = next == Queued;
        break;
    case Sent:
        known = next == Queued || next == Retiring || next == Check || next == Ended;
        break;
    case Retiring:
    case Answered:
        known = next == Retiring || next == Answered || next == Sent || next == Ended;
        break;
    case Check:
        known = next == Ended;
        break;
    case Ended:
        break;
    }
    if (!known) {
        // Indexed by the phase's number, so the names must follow the enum's order. The assertion
        // notices a changed count, not a changed order.
        static constexpr const char* names[] = {"Queued", "Held", "Sent", "Retiring", "Answered", "Check", "Ended"};
        static_assert(std::size(names) == size_t(Ended) + 1);
        WrongSteps::report(QStringLiteral("entry ") + uuid, names[size_t(now)], names[size_t(next)]);
    }
    if (now != Ended)
        phase.store(next);
}

// Works like the entry's check, but has no final state, so a reported step is taken without
// exception. Waiting to Idle is one such step: a wait is expected to pass through Asking first.
void TaskDispatcher::Register::moveTo(Question next)
{
    using enum Question;
    if (question == next)
        return;
    // A wait ends with its question; a question is answered with the
    // register free again, its tasks to be resolved waiting, or its
    // documents to be read; a reading ends with the register free again.
    bool known = false;
    switch (question) {
    case Idle:
        known = next == Waiting || next == Asking;
        break;
    case Waiting:
        known = next == Asking;
        break;
    case Asking:
        known = next == Idle || next == Waiting || next == Reading;
        break;
    case Reading:
        known = next == Idle;
        break;
    }
    if (!known) {
        static constexpr const char* names[] = {"Idle", "Waiting", "Asking", "Reading"};
        static_assert(std::size(names) == size_t(Reading) + 1);
        WrongSteps::report(QStringLiteral("question of register ") + uuid, names[size_t(question)], names[size_t(next)]);
    }
    question = next;
}

TaskDispatcher::TaskDispatcher(BaseFactory* registers, JournalWriter* writer, QObject* parent)
    : QObject(parent),
      m_registers(registers),
      m_writer(writer),
      m_committed(std::make_shared<Committed>()),
      m_marks(DispatchMarks::pathFor(storePath())),
      m_answerKeep(AnswerKeep::pathFor(storePath()))
{
    m_committed->dispatcher = this;
    m_keptAnswers = m_answerKeep.kept();
    // Sets the pause between attempts, 5 seconds unless setStoreRetryInterval() changes it;
    // setting an interval does not start the timer.
    m_storeRetry.setInterval(5000);
    connect(&m_storeRetry, &QTimer::timeout, this, &TaskDispatcher::storeUnstored);
}

TaskDispatcher::~TaskDispatcher()
{
    // The compaction works on another thread with a pointer to m_marks. Waiting here keeps that
    // member alive until the run is over.
    m_compaction.waitForFinished();
}

void TaskDispatcher::setStoreRetryInterval(int ms)
{
    m_storeRetry.setInterval(ms);
}

// The kind is the name that a context lists under "handler". Registering the same kind again
// replaces the earlier handler.
void TaskDispatcher::setAnswerHandler(const QString& kind, AnswerHandler handler)
{
    m_handlers.insert(kind, std::move(handler));
}

void TaskDispatcher::setConfirmHandler(const QString& kind, ConfirmHandler handler)
{
    m_confirmHandlers.insert(kind, std::move(handler));
}

void TaskDispatcher::setHeldHandler(const QString& kind, HeldHandler handler)
{
    m_heldHandlers.insert(kind, std::move(handler));
}

void TaskDispatcher::setDeliveryRetry(int attempts, int delayMs)
{
    m_attempts = attempts;
    m_delayMs = delayMs;
}

// Creates the register's state on first use. The returned reference stays good when m_state grows,
// because the Register itself lives behind a shared pointer and is not moved with the table.
TaskDispatcher::Register& TaskDispatcher::stateOf(const QString& deviceUuid)
{
    std::shared_ptr<Register>& state = m_state[deviceUuid];
    if (!state) {
        state = std::make_shared<Register>();
        state->uuid = deviceUuid;
    }
    return *state;
}

// Looks up without creating, unlike stateOf(), so asking about an unknown register leaves no trace
// and gives -1.
qint64 TaskDispatcher::documentCounter(const QString& deviceUuid) const
{
    const std::shared_ptr<Register> state = m_state.value(deviceUuid);
    return state ? state->counter : -1;
}

// Keeps the order of the context's names, which is the order the handlers run in. A name with no
// registered handler is passed over, and a name listed twice gives its handler twice.
QList<TaskDispatcher::AnswerHandler> TaskDispatcher::handlersOf(const TaskContext& context) const
{
    QList<AnswerHandler> handlers;
    for (const QString& name : context.handlers) {
        if (const AnswerHandler handler = m_handlers.value(name))
            handlers << handler;
    }
    return handlers;
}

// Works on a copy, so the entry's own context stays as it was. What the run learnt replaces the
// context's value just where it is known; a counter of 0 counts as known, -1 does not.
TaskContext TaskDispatcher::outcomeContext(const EntryPtr& entry)
{
    TaskContext context = entry->context;
    if (entry->before >= 0)
        context.docBefore = entry->before;
    if (!entry->journalUuid.isEmpty())
        context.runJournalUuid = entry->journalUuid;
    return context;
}

// Prefers the receipt's text and falls back to the task's name. With neither a receipt nor a task
// the label is empty.
QString TaskDispatcher::checkLabel(const EntryPtr& entry)
{
    const QString receipt = receiptText(entry->context);
    if (!receipt.isEmpty() || !entry->task)
        return receipt;
    return entry->task->name();
}

// The order number is preferred, then the receipt's uuid; a context with neither gives an empty
// text, which checkLabel() relies on.
QString TaskDispatcher::receiptText(const TaskContext& context)
{
    if (!context.receiptNumber.isEmpty())
        return KktTexts::tr(KktTexts::ReceiptNamed).arg(context.receiptNumber);
    return context.receiptUuid.isEmpty() ? QString() : KktTexts::tr(KktTexts::ReceiptUnnamed).arg(context.receiptUuid);
}

// Pairs with entryEnded(), which finds the records again by the same two uuids. Neither may change
// in the entry's context in between, or the receipt or the row would stay busy.
void TaskDispatcher::entryStarted(const EntryPtr& entry)
{
    if (entry->context.isSale())
        m_receiptEntries[entry->context.receiptUuid].append(entry);
    if (entry->context.isRepetition())
        ++m_busyRepetitions[entry->context.repeatedJournalUuid];
}

void TaskDispatcher::entryEnded(const EntryPtr& entry)
{
    // Makes a second call harmless; without it a repetition would be counted down twice. It also
    // means that an entry must reach Ended through this method, since one moved there directly
    // would never be taken out of the tables.
    if (entry->is(Entry::Phase::Ended))
        return;
    entry->moveTo(Entry::Phase::Ended);
    // Removes the key when its count reaches 0, because repetitionBusy() tests for the key and not
    // for its number. With two repetitions of one row the count goes from 2 to 1 and the row stays
    // busy, then the key goes.
    const auto drop = [](QHash<QString, int>& busy, const QString& key) {
        if (key.isEmpty())
            return;
        auto found = busy.find(key);
        if (found != busy.end() && --*found <= 0)
            busy.erase(found);
    };
    if (entry->context.isSale()) {
        auto found = m_receiptEntries.find(entry->context.receiptUuid);
        // The entry is removed first and the list tested afterwards, so the receipt's key goes
        // with its last entry.
        if (found != m_receiptEntries.end() && found->removeOne(entry) && found->isEmpty())
            m_receiptEntries.erase(found);
    }
    drop(m_busyRepetitions, entry->context.repeatedJournalUuid);
}

// Judges a receipt by the database alone. A fiscal record settles it at once; otherwise the queue
// rows that name the receipt in their context are weighed, and no row at all means Free.
TaskDispatcher::ReceiptState TaskDispatcher::storedReceiptState(const QString& receiptUuid)
{
    QSqlQuery fiscal = AsyncSQLQuery::execHere(
        QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = ?"), {receiptUuid});
    const bool stored = fiscal.next() && fiscal.value(0).toInt() > 0;
    fiscal.finish();
    if (stored)
        return ReceiptState::Fiscalised;
    // Its tasks still in the queue: not handed on, handed on with the outcome
    // not yet stored (or a state this program does not write), or flagged.
    QSqlQuery queued = AsyncSQLQuery::execHere(
        QStringLiteral("SELECT state FROM kkt_task_queue WHERE json_extract(context, '$.receipt_uuid') = ?"),
        {receiptUuid});
    ReceiptState state = ReceiptState::Free;
    while (queued.next()) {
        const int row = queueState(queued.value(0));
        const ReceiptState of = row == Queued                        ? ReceiptState::Queued
                                : row == Check || row == StoredCheck ? ReceiptState::AwaitingCheck
                                                                     : ReceiptState::OnRegister;
        // With several rows the state that stands highest in the enum wins, so the order of
        // ReceiptState is part of the rule here and in receiptState().
        state = qMax(state, of);
    }
    queued.finish();
    return state;
}

// Starts from the state the caller read from the database and lets the entries in memory raise it,
// never lower it. This covers entries whose latest step is not yet stored.
TaskDispatcher::ReceiptState TaskDispatcher::receiptState(const QString& receiptUuid, ReceiptState stored) const
{
    ReceiptState state = stored;
    for (const EntryPtr& entry : m_receiptEntries.value(receiptUuid)) {
        using enum Entry::Phase;
        // The phase is atomic and may change between reads, so it is read once and both
        // comparisons see the same value.
        const Entry::Phase phase = entry->phaseNow();
        const ReceiptState of = phase == Queued || phase == Held ? ReceiptState::Queued
                                : phase == Check                 ? ReceiptState::AwaitingCheck
                                                                 : ReceiptState::OnRegister;
        state = qMax(state, of);
    }
    return state;
}

// An empty text means the receipt may be sold; otherwise the text is the reason for the refusal,
// with named put into it.
QString TaskDispatcher::sellRefusal(ReceiptState state, const QString& named)
{
    switch (state) {
    case ReceiptState::Free:
        return {};
    case ReceiptState::Fiscalised:
        // Its record may have come from another terminal: a second sale
        // would make a second document.
        return KktTexts::tr(KktTexts::ReceiptStored).arg(named);
    case ReceiptState::Queued:
    case ReceiptState::OnRegister:
    case ReceiptState::AwaitingCheck:
        // Sold already, its outcome not yet stored or not known.
        return KktTexts::tr(KktTexts::ReceiptPending).arg(named);
    }
    return {};
}

// Relies on entryEnded() erasing a key whose count has run out.
bool TaskDispatcher::repetitionBusy(const QString& journalUuid) const
{
    return m_busyRepetitions.contains(journalUuid);
}

QStringList TaskDispatcher::checksOf(const QString& deviceUuid) const
{
    return m_checks.value(deviceUuid).values();
}

// A second check for the same entry replaces its text. The signal follows the insertion, so a
// directly connected slot that calls checksOf() already sees the new one.
void TaskDispatcher::addCheck(const QString& deviceUuid, const QString& entryUuid, const QString& text)
{
    m_checks[deviceUuid].insert(entryUuid, text);
    emit checksChanged(deviceUuid);
}

void TaskDispatcher::forget(const EntryPtr& entry)
{
    // The key is built from the device and the task, so another entry may hold it by now. It is
    // erased just when it still points to this entry.
    const auto key = m_inFlight.constFind(inFlightKey(entry->deviceUuid, entry->task.data()));
    if (key != m_inFlight.constEnd() && *key == entry)
        m_inFlight.erase(key);
    // There is one executing record per device; if it already belongs to another entry it must
    // stay.
    const auto executing = m_executing.constFind(entry->deviceUuid);
    if (executing != m_executing.constEnd() && executing->entryUuid == entry->uuid)
        m_executing.erase(executing);
}

// Builds an answer in the form a register's own would have, so a missing device can be handled
// like any other failed delivery.
IDevice::PromiseAnswer TaskDispatcher::noDeviceAnswer(const EntryPtr& entry) const
{
    const QString name = entry->task ? entry->task->name() : QString();
    return IDevice::PromiseAnswer{{}, {}, NotDeliveredCode, KktTexts::tr(KktTexts::QueueDeviceGone).arg(name)};
}

// Gathers what is known about the entry for its journal row. Whether it completed, the answer and
// the error are not set here and remain for the caller to fill in.
TaskDispatcher::JournalEnd TaskDispatcher::journalEndOf(const EntryPtr& entry) const
{
    JournalEnd end;
    // A repetition's outcome is the repeated row's; a task's, the row of its
    // execution, or a row of its own named after its queue entry.
    const QString repeated = entry->context.repeatedJournalUuid;
    end.journalUuid = !repeated.isEmpty() ? repeated : !entry->journalUuid.isEmpty() ? entry->journalUuid : entry->uuid;
    end.deviceUuid = entry->deviceUuid;
    // The device may be unknown or the factory absent; the row then gets an empty device name
    // rather than no row.
    const IDevice* device = m_registers ? m_registers->knownDevice(entry->deviceUuid) : nullptr;
    end.deviceName = device ? device->name() : QString();
    end.taskName = entry->task ? entry->task->name() : QString();
    end.body = entry->task ? QString::fromUtf8(TaskCodec::formText(*entry->task)) : QString();
    end.now = nowSeconds();
    return end;
}

// Writes one outcome into its journal row, creating the row if there is none. Returns false when
// it left the row untouched, true when it wrote.
bool TaskDispatcher::writeJournalEnd(JournalWriter::Batch& batch, const JournalEnd& end)
{
    const std::optional<KktTask> read =
        batch.readOne<KktTask>(QStringLiteral("SELECT * FROM kkt_task WHERE uuid = ?"), {end.journalUuid});
    const bool stored = read.has_value();
    KktTask record = read.value_or(KktTask());
    // A failure that arrives late must not undo a completion. If the row is completed and the end
    // is a failure without keepCompletion, nothing is written.
    if (stored && record.is_completed && !end.completed && !end.keepCompletion)
        return false;
    // Identity and creation fields are set for a new row alone; a stored row keeps its own device,
    // name and creator.
    if (!stored) {
        record.uuid = end.journalUuid;
        record.kkt_uuid = end.deviceUuid;
        record.kkt_name = end.deviceName;
        record.name = end.taskName;
        record.created_by = end.userId;
        record.created_at = end.now;
    }
    // The row keeps what was asked of the register.
    if (record.body.isEmpty())
        record.body = end.body;
    if (end.completed) {
        // Completed by the register's document: its error goes.
        record.answer = end.answer;
        record.error_code = 0;
        record.error_message.clear();
        record.is_completed = true;
    } else {
        record.error_code = end.errorCode;
        record.error_message = end.errorText;
        // With keepCompletion a completed row takes the new error and yet stays completed. A row
        // created here always starts as not completed on this branch.
        record.is_completed = stored && record.is_completed && end.keepCompletion;
    }
    record.completed_at = end.now;
    record.updated_at = end.now;
    for (const char* field : {"kkt_uuid", "kkt_name", "name", "body", "answer", "error_code", "error_message",
                              "is_completed", "completed_at", "created_by"})
        record.markChanged(field);
    batch.insertWithOutbox(record);
    return true;
}

// Marks the receipt's other failed rows as sent again, so they no longer stand as open failures.
// The row named by keep and the row being repeated are left out. A context without a receipt has
// nothing to close.
void TaskDispatcher::closeReceiptRows(JournalWriter::Batch& batch, const TaskContext& context, const QString& keep,
                                      bool stored, qint64 now)
{
    const QString receipt = context.receiptUuid;
    if (receipt.isEmpty())
        return;
    QStringList rows;
    // Its rows that failed; one flagged for a check keeps its flag.
    QSqlQuery& query = batch.exec(QStringLiteral("SELECT r.journal_uuid FROM kkt_task_receipt r "
                                                 "JOIN kkt_task t ON t.uuid = r.journal_uuid "
                                                 "WHERE json_extract(r.context, '$.receipt_uuid') = ? "
                                                 "AND COALESCE(t.is_completed, 0) = 0 AND COALESCE(t.error_code, 0) <> ?"),
                                  {receipt, NeedsCheckCode});
    // The uuids are collected and the query finished before the loop below, because
    // writeJournalEnd() runs statements of its own on the same batch.
    while (query.next())
        rows << query.value(0).toString();
    query.finish();
    // stored chooses between the text for a receipt that is done and the one for a receipt that
    // awaits a check.
    const QString text =
        KktTexts::tr(stored ? KktTexts::ReceiptDoneElsewhere : KktTexts::ReceiptCheckElsewhere).arg(receiptText(context));
    for (const QString& row : std::as_const(rows)) {
        if (row == keep || row == context.repeatedJournalUuid)
            continue;
        JournalEnd end;
        end.journalUuid = row;
        end.deviceUuid = context.deviceUuid;
        end.errorCode = SentAgainCode;
        end.errorText = text;
        end.now = now;
        // The row was just found through the join, so it is updated and not created; the name and
        // body left unset in end do not replace stored ones.
        writeJournalEnd(batch, end);
    }
}

void TaskDispatcher::compactMarks()
{
    // The rows whose committed state does not hold their mark yet: still
    // queued, or marked in a transaction not yet committed.
    m_compaction = QtConcurrent::run([marks = &m_marks] {
        // The callback queries the queue on the thread that runs the compaction, through execHere,
        // and hands back the uuids still stored as Queued.
        marks->compact([] {
            QSqlQuery query =
                AsyncSQLQuery::execHere(QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE state = ?"), {int(Queued)});
            QSet<QString> uuids;
            while (query.next())
                uuids.insert(query.value(0).toString());
            query.finish();
            return uuids;
        });
    });
}

// Ties the task now executing on a device to its journal row, both in memory and in the queue. The
// first row reported wins: linked makes later calls for the same execution do nothing, as does a
// call when no task is executing there.
void TaskDispatcher::linkJournal(const QString& deviceUuid, const QString& journalUuid)
{
    auto executing = m_executing.find(deviceUuid);
    if (executing == m_executing.end() || executing->linked)
        return;
    executing->linked = true;
    const QString uuid = executing->entryUuid;
    // The entry may already be gone from memory; the queue row is still updated below.
    if (const EntryPtr entry = m_entries.value(uuid))
        entry->journalUuid = journalUuid;
    // The write runs later, when the executing record may have changed or gone, so both uuids are
    // captured by value and not through the iterator.
    m_writer->post([uuid, journalUuid](JournalWriter::Batch& batch) {
        // The update is skipped when the batch reports this queue row as removed later on.
        if (!batch.removedLater(uuid))
            batch.write(QStringLiteral("UPDATE kkt_task_queue SET journal_uuid = ? WHERE uuid = ?"),
                        {journalUuid, uuid});
    });
}

} // namespace Kkt
