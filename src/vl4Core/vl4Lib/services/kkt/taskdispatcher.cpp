#include "services/kkt/taskdispatcher.h"

#include "api/asyncsqlquery.h"
#include "devices/kkt/basefactory.h"
#include "devices/kkt/gateheld.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/shared/continuation.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/rowuuid.h"
#include "devices/shared/settled.h"
#include "devices/shared/surepromise.h"
#include "devices/shared/textexception.h"
#include "entities/kkttask.h"
#include "exceptions/textexception.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/outcomeresolver.h"
#include "services/kkt/repeater.h"
#include "services/kkt/taskcodec.h"
#include "utils/dbconnectionmanager.h"
#include "utils/jsonwriter.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <limits>

namespace Kkt {

namespace {

using enum QueueState::Value;
// What queueState() makes of a state no run of this program writes.
constexpr int Unreadable = -1;

// A queue row's state as this program writes it (a whole 0 to 4); any other
// value (a text, a fraction, another number) is unreadable, and its task may
// have reached the register.
int queueState(const QVariant& value)
{
    const int type = value.typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Int)
        return Unreadable;
    const qint64 state = value.toLongLong();
    return state >= Queued && state <= StoredCheck ? int(state) : Unreadable;
}

const QString HandlerKey = QStringLiteral("handler");
const QString ReceiptKey = QStringLiteral("receipt_uuid");
const QString ReceiptNumberKey = QStringLiteral("receipt_number");
const QString RepeatedRowKey = QStringLiteral("journal_uuid");

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

qint64 monotonicMs()
{
    return QDeadlineTimer::current().deadline();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(JsonWriter::compact(object));
}

QJsonObject parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonObject answerForm(const IDevice::PromiseAnswer& answer)
{
    return {{QStringLiteral("deviceName"), answer.deviceName},
            {QStringLiteral("answer"), answer.answer.isObject() ? QJsonValue(answer.answer.object())
                                                                 : QJsonValue(answer.answer.array())},
            {QStringLiteral("errorCode"), answer.errorCode},
            {QStringLiteral("error"), answer.error}};
}

IDevice::PromiseAnswer answerOfForm(const QJsonObject& form)
{
    IDevice::PromiseAnswer answer;
    answer.deviceName = form.value(QStringLiteral("deviceName")).toString();
    const QJsonValue value = form.value(QStringLiteral("answer"));
    answer.answer = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    answer.errorCode = form.value(QStringLiteral("errorCode")).toInt();
    answer.error = form.value(QStringLiteral("error")).toString();
    return answer;
}

using AnswerPromise = KktPrintingShared::SurePromise<IDevice::PromiseAnswer>;

IDevice::PromiseAnswer stoppedAnswer()
{
    return IDevice::PromiseAnswer{{}, {}, TaskDispatcher::NotDeliveredCode, KktTexts::tr(KktTexts::ServiceStopped)};
}

TaskDispatcher::InFlightKey inFlightKey(const QString& deviceUuid, const ITask* task)
{
    return {deviceUuid, task};
}

void deleteRow(JournalWriter::Batch& batch, const QString& uuid)
{
    batch.write(QStringLiteral("DELETE FROM kkt_task_queue WHERE uuid = ?"), {uuid});
}

// A row kept for a person to check: its state and what was found.
void keepRowForCheck(JournalWriter::Batch& batch, const QString& uuid, int state, const QJsonObject& found, qint64 now)
{
    batch.write(QStringLiteral("UPDATE kkt_task_queue SET state = ?, answer = ?, updated_at = ? WHERE uuid = ?"),
                {state, compact(found), now, uuid});
}

// Whether the answer tells nothing of what the register did with a task it
// got: a driver's "outcome unknown" or "no answer".
bool isStoredElsewhere(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const StoredElsewhereException&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool isUnknownAnswer(const IDevice::PromiseAnswer& answer)
{
    return answer.errorCode == IDevice::OutcomeUnknownCode || answer.errorCode == AnswerCode::NoAnswer;
}

QString textOfFailure(std::exception_ptr failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.message() + QLatin1Char(' ') + error.description();
    } catch (const KktPrintingShared::AppException& error) {
        return error.message() + QLatin1Char(' ') + error.description();
    } catch (...) {
    }
    return {};
}

// The failure of a task whose queue row the store could not take: the task
// never went, and the caller may do it again; the store's own text follows.
std::exception_ptr notQueuedFailure(const QJsonObject& context, std::exception_ptr failure)
{
    const bool sale = !context.value(ReceiptKey).toString().isEmpty();
    return std::make_exception_ptr(
        TextException(KktTexts::tr(sale ? KktTexts::SaleNotQueued : KktTexts::TaskNotQueued), textOfFailure(failure)));
}

// The queue row's removal, which nobody waits for; `done` hears how it ended.
void postRemoval(JournalWriter* writer, const QString& uuid, JournalWriter::Done done)
{
    writer->postRemoval(uuid, [uuid](JournalWriter::Batch& batch) { deleteRow(batch, uuid); }, std::move(done));
}

} // namespace

// The caller's outcome of an entry: finished once; one left unfinished when
// the dispatcher goes away tells that the service stopped.
class TaskDispatcher::Outcome
{
public:
    virtual ~Outcome() = default;
    virtual void finish(const IDevice::PromiseAnswer& answer) = 0;
    virtual void fail(std::exception_ptr error) = 0;
    virtual void cancel() = 0;

    void settleFrom(const KktPrintingShared::Settled<IDevice::PromiseAnswer>& settled)
    {
        KktPrintingShared::settleInto(*this, settled);
    }
};

// The register's answer as it came.
class TaskDispatcher::AnswerOutcome : public Outcome
{
public:
    AnswerOutcome() : m_promise(stoppedAnswer()) {}
    QFuture<IDevice::PromiseAnswer> future() { return m_promise.future(); }
    void finish(const IDevice::PromiseAnswer& answer) override { m_promise.finish(answer); }
    void fail(std::exception_ptr error) override { m_promise.fail(error); }
    void cancel() override { m_promise.cancel(); }

private:
    AnswerPromise m_promise;
};

// The answer's object, settled here rather than in a continuation of the
// answer's future; an answer with an error code is the answer's text.
class TaskDispatcher::ObjectOutcome : public Outcome
{
public:
    ObjectOutcome() { m_promise.start(); }
    ~ObjectOutcome() override
    {
        if (!m_finished)
            fail(std::make_exception_ptr(TextException(KktTexts::tr(KktTexts::ServiceStopped), QString())));
    }
    QFuture<QJsonObject> future() { return m_promise.future(); }
    void finish(const IDevice::PromiseAnswer& answer) override
    {
        if (answer.errorCode != 0) {
            fail(std::make_exception_ptr(TextException(answer.error, QString())));
            return;
        }
        if (std::exchange(m_finished, true))
            return;
        m_promise.addResult(answer.answer.object());
        m_promise.finish();
    }
    void fail(std::exception_ptr error) override
    {
        if (std::exchange(m_finished, true))
            return;
        m_promise.setException(error);
        m_promise.finish();
    }
    void cancel() override
    {
        if (std::exchange(m_finished, true))
            return;
        m_promise.future().cancel();
        m_promise.finish();
    }

private:
    QPromise<QJsonObject> m_promise;
    bool m_finished = false;
};

// A question of the dispatcher's own (the register's last document): its
// answer, or none when the register could not be asked.
class TaskDispatcher::QueryOutcome : public Outcome
{
public:
    using Told = std::function<void(const std::optional<IDevice::PromiseAnswer>& answer)>;
    explicit QueryOutcome(Told told) : m_told(std::move(told)) {}
    void finish(const IDevice::PromiseAnswer& answer) override { tell(answer); }
    void fail(std::exception_ptr) override { tell(std::nullopt); }
    void cancel() override { tell(std::nullopt); }

private:
    void tell(const std::optional<IDevice::PromiseAnswer>& answer)
    {
        if (Told told = std::exchange(m_told, {}))
            told(answer);
    }
    Told m_told;
};

struct TaskDispatcher::QueueRow
{
    QString uuid;
    QString deviceUuid;
    QString form;
    QJsonObject context;
    int state = Queued;
    QString journalUuid;
    QJsonObject answer;
    qint64 docBefore = -1;
    // The linked journal row completed, with this answer.
    bool journalCompleted = false;
    QString journalAnswer;
};

struct TaskDispatcher::Register
{
    // The register's document counter as last proven (the answer of a
    // receipt, of a question); -1 unknown.
    qint64 counter = -1;
    // The register answers questions with its counter (per device object:
    // another driver may answer otherwise); a question that could not reach
    // it stops the asking for the counter alone until a task gets through.
    QPointer<IDevice> device;
    bool canAsk = true;
    bool learnFailed = false;
    // The last question was answered without the counter.
    bool counterless = false;
    // The register's last task (or question) whose answer has not been taken
    // yet, and the gates of tasks that wait for that answer's counter.
    EntryPtr awaiting;
    QList<std::pair<EntryPtr, std::shared_ptr<QPromise<void>>>> deferred;
    // A question is under way: kept tasks wait at the gate (held), in order.
    bool asking = false;
    bool questionQueued = false;
    // The question waits for a request of unknown outcome that the register
    // may still execute (IDevice::lateRequestMs) before it is asked.
    bool lateWait = false;
    QList<EntryPtr> held;
    // The tasks whose outcome the question resolves, in the order sent, and
    // those whose answers it completes.
    QList<EntryPtr> unresolved;
    QList<EntryPtr> readBacks;
};

// An answer the store could not take, offered to it again on a timer.
struct TaskDispatcher::Unstored
{
    EntryPtr entry;
    IDevice::PromiseAnswer answer;
    bool storing = false;
};

// The entries whose queue rows the writer has committed (or failed to),
// taken up on the GUI thread together: one event for all the rows of a
// commit, not one per row.
struct TaskDispatcher::Committed
{
    static void add(const std::shared_ptr<Committed>& inbox, const EntryPtr& entry, std::exception_ptr failure);
    // A queue row whose removal is committed.
    static void addRemoved(const std::shared_ptr<Committed>& inbox, const QString& uuid);
    // An answer whose outcome the writer stored (or could not store).
    static void addStored(const std::shared_ptr<Committed>& inbox, StoredOutcome outcome);
    // On the GUI thread: each entry in the order committed, to its register;
    // then the removed rows and the stored outcomes, to the dispatcher.
    void handOn();
    // Posts handOn() unless it is posted already.
    static void post(const std::shared_ptr<Committed>& inbox, QMutexLocker<QMutex>& lock);

    QMutex mutex;
    QList<std::pair<EntryPtr, std::exception_ptr>> rows;
    QStringList removed;
    QList<StoredOutcome> outcomes;
    bool posted = false;
    // Read on the GUI thread only.
    QPointer<TaskDispatcher> dispatcher;
};

struct TaskDispatcher::Entry
{
    QString uuid;
    QString deviceUuid;
    QSharedPointer<ITask> task;
    QJsonObject context;
    bool kept = false; // the task has its row in the queue
    bool handed = false;
    // Taken up after a restart: no caller waits, so it is offered until the
    // register takes it (the pause before the next offer), or cancelled.
    bool persistent = false;
    int pauseMs = 0;
    bool told = false; // the user heard that it waits for its register
    bool cancelled = false;
    // Its queue row's end is asked of the writer (read there too).
    std::atomic<bool> retiring{false};
    // The register's document counter when the task was sent (-1 unknown),
    // and the register's family then.
    qint64 before = -1;
    int family = -1;
    // Its outcome unknown, the register may execute its request until then
    // (the monotonic clock's milliseconds; 0 not after the next question).
    qint64 lateUntil = 0;
    // Refused at the gate to wait for a question of the register.
    bool heldBack = false;
    // Its deliveries to a register not reached are over.
    bool retried = false;
    // A question of the dispatcher's own.
    bool query = false;
    // Its answer came from the side file of an earlier run.
    bool fromKeep = false;
    // An answer that waits for the register's last document (AnswerFacts),
    // and the document number it names (-1 none).
    IDevice::PromiseAnswer pendingAnswer;
    qint64 namedNumber = -1;
    // The journal row of its execution (the driver's), once known.
    QString journalUuid;
    bool ended = false;
    // The caller's outcome: finished once; a dispatcher that goes away first
    // leaves the answer that the service stopped.
    std::shared_ptr<Outcome> result;
};

namespace {

QString storePath()
{
    return DbConnectionManager::instance() ? DbConnectionManager::instance()->database().databaseName() : QString();
}

} // namespace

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
    m_storeRetry.setInterval(5000);
    connect(&m_storeRetry, &QTimer::timeout, this, &TaskDispatcher::storeUnstored);
}

void TaskDispatcher::setStoreRetryInterval(int ms)
{
    m_storeRetry.setInterval(ms);
}

TaskDispatcher::Register& TaskDispatcher::stateOf(const QString& deviceUuid)
{
    std::shared_ptr<Register>& state = m_state[deviceUuid];
    if (!state)
        state = std::make_shared<Register>();
    return *state;
}

qint64 TaskDispatcher::documentCounter(const QString& deviceUuid) const
{
    const std::shared_ptr<Register> state = m_state.value(deviceUuid);
    return state ? state->counter : -1;
}

QStringList TaskDispatcher::handlerNames(const QJsonObject& context)
{
    // One handler by name, or a list of them run in its order.
    const QJsonValue named = context.value(HandlerKey);
    QStringList names;
    if (named.isArray()) {
        for (const QJsonValue& name : named.toArray())
            names << name.toString();
    } else if (named.isString()) {
        names << named.toString();
    }
    return names;
}

QList<TaskDispatcher::AnswerHandler> TaskDispatcher::handlersOf(const QJsonObject& context) const
{
    QList<AnswerHandler> handlers;
    for (const QString& name : handlerNames(context)) {
        if (const AnswerHandler handler = m_handlers.value(name))
            handlers << handler;
    }
    return handlers;
}

QJsonObject TaskDispatcher::outcomeContext(const EntryPtr& entry)
{
    QJsonObject context = entry->context;
    if (entry->before >= 0)
        context.insert(QStringLiteral("doc_before"), entry->before);
    if (!entry->journalUuid.isEmpty())
        context.insert(QStringLiteral("run_journal_uuid"), entry->journalUuid);
    return context;
}

QString TaskDispatcher::checkLabel(const EntryPtr& entry)
{
    const QString receipt = receiptText(entry->context);
    if (!receipt.isEmpty() || !entry->task)
        return receipt;
    return entry->task->name();
}

QString TaskDispatcher::receiptText(const QJsonObject& context)
{
    const QString number = context.value(ReceiptNumberKey).toString();
    if (!number.isEmpty())
        return KktTexts::tr(KktTexts::ReceiptNamed).arg(number);
    const QString uuid = context.value(ReceiptKey).toString();
    return uuid.isEmpty() ? QString() : KktTexts::tr(KktTexts::ReceiptUnnamed).arg(uuid);
}

void TaskDispatcher::closeReceiptRows(JournalWriter::Batch& batch, const QJsonObject& context, const QString& keep,
                                      bool stored, qint64 now)
{
    const QString receipt = context.value(ReceiptKey).toString();
    if (receipt.isEmpty())
        return;
    QStringList rows;
    // Its rows that failed; one flagged for a check keeps its flag.
    QSqlQuery& query = batch.exec(QStringLiteral("SELECT r.journal_uuid FROM kkt_task_receipt r "
                                                 "JOIN kkt_task t ON t.uuid = r.journal_uuid "
                                                 "WHERE json_extract(r.context, '$.receipt_uuid') = ? "
                                                 "AND COALESCE(t.is_completed, 0) = 0 AND COALESCE(t.error_code, 0) <> ?"),
                                  {receipt, NeedsCheckCode});
    while (query.next())
        rows << query.value(0).toString();
    query.finish();
    const QString text =
        KktTexts::tr(stored ? KktTexts::ReceiptDoneElsewhere : KktTexts::ReceiptCheckElsewhere).arg(receiptText(context));
    for (const QString& row : std::as_const(rows)) {
        if (row == keep || row == context.value(RepeatedRowKey).toString())
            continue;
        JournalEnd end;
        end.journalUuid = row;
        end.deviceUuid = context.value(QStringLiteral("kkt_uuid")).toString();
        end.errorCode = SentAgainCode;
        end.errorText = text;
        end.now = now;
        writeJournalEnd(batch, end);
    }
}

void TaskDispatcher::entryStarted(const EntryPtr& entry)
{
    const QString receipt = entry->context.value(ReceiptKey).toString();
    if (!receipt.isEmpty())
        ++m_busyReceipts[receipt];
    const QString repeated = entry->context.value(RepeatedRowKey).toString();
    if (!repeated.isEmpty())
        ++m_busyRepetitions[repeated];
}

void TaskDispatcher::entryEnded(const EntryPtr& entry)
{
    if (std::exchange(entry->ended, true))
        return;
    const auto drop = [](QHash<QString, int>& busy, const QString& key) {
        if (key.isEmpty())
            return;
        auto found = busy.find(key);
        if (found != busy.end() && --*found <= 0)
            busy.erase(found);
    };
    drop(m_busyReceipts, entry->context.value(ReceiptKey).toString());
    drop(m_busyRepetitions, entry->context.value(RepeatedRowKey).toString());
}

bool TaskDispatcher::receiptBusy(const QString& receiptUuid) const
{
    return m_busyReceipts.contains(receiptUuid);
}

bool TaskDispatcher::repetitionBusy(const QString& journalUuid) const
{
    return m_busyRepetitions.contains(journalUuid);
}

QStringList TaskDispatcher::checksOf(const QString& deviceUuid) const
{
    return m_checks.value(deviceUuid).values();
}

void TaskDispatcher::addCheck(const QString& deviceUuid, const QString& entryUuid, const QString& text)
{
    m_checks[deviceUuid].insert(entryUuid, text);
    emit checksChanged(deviceUuid);
}

TaskDispatcher::~TaskDispatcher()
{
    m_compaction.waitForFinished();
}

void TaskDispatcher::setAnswerHandler(const QString& kind, AnswerHandler handler)
{
    m_handlers.insert(kind, std::move(handler));
}

void TaskDispatcher::setConfirmHandler(const QString& kind, ConfirmHandler handler)
{
    m_confirmHandlers.insert(kind, std::move(handler));
}

void TaskDispatcher::setDeliveryRetry(int attempts, int delayMs)
{
    m_attempts = attempts;
    m_delayMs = delayMs;
}

TaskDispatcher::EntryPtr TaskDispatcher::newEntry(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                                   const QJsonObject& context) const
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
                                           const QJsonObject& context)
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
                                                       const QJsonObject& context)
{
    return submitWith<AnswerOutcome, IDevice::PromiseAnswer>(deviceUuid, task, context);
}

QFuture<QJsonObject> TaskDispatcher::submitForObject(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                                     const QJsonObject& context)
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
                       compact(entry->context), int(Queued), now, now};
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
    // once it has been taken.
    const auto release = qScopeGuard([this, entry] { releaseAwaiting(entry); });
    if (entry->heldBack) {
        // Refused at the gate to wait for a question of the register: it
        // goes again once the question is answered.
        entry->heldBack = false;
        forget(entry);
        Register& state = stateOf(entry->deviceUuid);
        if (!state.asking && state.held.removeOne(entry))
            deliver(entry);
        return;
    }
    const bool sent = entry->handed && !entry->query;
    const bool unknown = sent && entry->kept && (!settled.value || isUnknownAnswer(*settled.value));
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
    if (entry->cancelled) {
        // Its row went with the cancellation.
        forget(entry);
        m_entries.remove(entry->uuid);
        entryEnded(entry);
        entry->result->finish(*settled.value);
        return;
    }
    // A question of a register that is gone is not offered again.
    const bool deviceGone = entry->query && !(m_registers && m_registers->deviceByUuid(entry->deviceUuid));
    // Given up by its caller: ended with the answer it has.
    const bool given = givenUp(entry);
    if (given)
        m_givenUp.removeIf([&entry](const QWeakPointer<ITask>& task) { return task.isNull() || task == entry->task; });
    if (settled.value->errorCode == NotDeliveredCode && !entry->handed && entry->persistent && !deviceGone
        && !given) {
        forget(entry);
        if (!std::exchange(entry->told, true) && !entry->query)
            emit notDelivered(entry->task->name(), settled.value->error);
        offerAgain(entry, entry->pauseMs);
        entry->pauseMs = qMin(entry->pauseMs * 2, qMax(m_longestPauseMs, m_delayMs));
        return;
    }
    if (settled.value->errorCode == NotDeliveredCode && !entry->handed && m_attempts > 1 && !entry->retried
        && !deviceGone && !given) {
        forget(entry);
        retry(entry);
        return;
    }
    complete(entry, *settled.value);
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
            promise->setException(std::make_exception_ptr(KktPrintingShared::TextException(error, QString())));
        }
        promise->finish();
    }
}

void TaskDispatcher::offerAgain(const EntryPtr& entry, int pauseMs)
{
    const QPointer<TaskDispatcher> self(this);
    QTimer::singleShot(qMax(0, pauseMs), this, [self, entry] {
        if (!self || entry->cancelled)
            return;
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
            return QtFuture::makeReadyFuture(
                IDevice::PromiseAnswer{{}, {}, NotDeliveredCode, KktTexts::tr(KktTexts::TaskCancelled)});
        return vl::then(self->handOver(entry), vl::guiContext(), [self, entry](const IDevice::PromiseAnswer& answer) {
            if (answer.errorCode == NotDeliveredCode && !entry->handed) {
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
    entryEnded(entry);
    if (entry->kept) {
        entry->retiring = true;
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
    entry->retiring = true;
    const QString uuid = entry->uuid;
    const QList<AnswerHandler> handlers = handlersOf(entry->context);
    // A receipt the register refused keeps its link to the journal row, so
    // that a repetition from there stores its fiscal data.
    const bool linkReceipt = answer.errorCode != 0 && !entry->journalUuid.isEmpty()
                             && !entry->context.value(ReceiptKey).toString().isEmpty();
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
    entry->retiring = true;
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

void TaskDispatcher::forgetKeptAnswers()
{
    if (m_keptStoring == 0 && m_unstored.isEmpty() && m_answerKeep.holdsAnswers())
        m_answerKeep.clear();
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
        if (!outcome.done && !isStoredElsewhere(outcome.failure))
            return;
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
        entry->retiring = false;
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

QFuture<void> TaskDispatcher::storeOutcome(const QList<AnswerHandler>& handlers, const QString& uuid,
                                           const QJsonObject& context, const IDevice::PromiseAnswer& answer,
                                           const JournalEnd& journal, std::shared_ptr<QStringList> findings)
{
    return m_writer->submit([handlers, uuid, context, answer, journal, findings](JournalWriter::Batch& batch) {
        QStringList found;
        for (const AnswerHandler& handler : handlers)
            found += handler(batch, context, answer);
        if (!journal.journalUuid.isEmpty())
            writeJournalEnd(batch, journal);
        const qint64 now = nowSeconds();
        const QString runJournal = context.value(QStringLiteral("run_journal_uuid")).toString();
        if (answer.errorCode == 0)
            closeReceiptRows(batch, context, journal.journalUuid, true, now);
        if (answer.errorCode != 0 && !runJournal.isEmpty() && !context.value(ReceiptKey).toString().isEmpty())
            batch.write(QStringLiteral("INSERT OR REPLACE INTO kkt_task_receipt (journal_uuid, context, created_at) "
                                       "VALUES (?, ?, ?)"),
                        {runJournal, compact(context), now});
        if (found.isEmpty()) {
            deleteRow(batch, uuid);
        } else {
            // Stored as the register gave it, and kept for a person to check;
            // the journal row says so (its completion stays).
            const QString text = KktTexts::tr(KktTexts::CheckRegisterOf).arg(found.join(QStringLiteral("; ")));
            keepRowForCheck(batch, uuid, StoredCheck, {{QStringLiteral("check"), text}}, now);
            const QString flagged = context.value(RepeatedRowKey).toString().isEmpty()
                                        ? runJournal
                                        : context.value(RepeatedRowKey).toString();
            if (!flagged.isEmpty()) {
                JournalEnd mark;
                mark.journalUuid = flagged;
                mark.deviceUuid = context.value(QStringLiteral("kkt_uuid")).toString();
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

QFuture<void> TaskDispatcher::gate(const QString& deviceUuid, const QSharedPointer<ITask>& task)
{
    const EntryPtr entry = m_inFlight.value(inFlightKey(deviceUuid, task.data()));
    if (!entry || entry->handed) {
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
        // Held while the register is asked: it goes once the answer is in.
        if (entry->heldBack)
            return KktPrintingShared::failedFuture<void>(GateHeld(error));
        return KktPrintingShared::failedFuture<void>(KktPrintingShared::TextException(error, QString()));
    }
    return QtFuture::makeReadyFuture();
}

void TaskDispatcher::hold(const EntryPtr& entry)
{
    entry->heldBack = true;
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
        return entry.context.contains(QStringLiteral("fiscal_type"));
    }
}

bool TaskDispatcher::openGate(const EntryPtr& entry, QString* error)
{
    const QString deviceUuid = entry->deviceUuid;
    Register& state = stateOf(deviceUuid);
    if (entry->kept) {
        // A question of the register goes first for a task that makes a
        // document (a receipt, a cash movement, a shift): its answer is what
        // a later restart, or an answer that tells nothing, is judged by.
        if (!state.asking && state.counter < 0 && state.canAsk && !state.learnFailed && !state.counterless
            && makesDocument(*entry))
            ask(deviceUuid, false);
        if (state.asking) {
            hold(entry);
            *error = KktTexts::tr(KktTexts::WaitsForQuestion);
            return false;
        }
    }
    const IDevice* device = m_registers ? m_registers->knownDevice(deviceUuid) : nullptr;
    if (device)
        entry->family = device->family();
    entry->handed = true;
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
        entry->handed = false;
        state.awaiting.reset();
        return false;
    }
    // The row takes the mark with the writes that follow; until then the
    // file holds it. A row whose end is asked for by then needs no mark of
    // its own: until that end is committed, the row stays queued in the
    // store, and the file keeps the marks of queued rows.
    const qint64 now = nowSeconds();
    const QVariant before = entry->before >= 0 ? QVariant(entry->before) : QVariant();
    m_writer->post(
        [entry, now, before](JournalWriter::Batch& batch) {
            if (!entry->retiring.load() && !batch.removedLater(entry->uuid))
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

void TaskDispatcher::ask(const QString& deviceUuid, bool persistent)
{
    Register& state = stateOf(deviceUuid);
    state.asking = true;
    if (std::exchange(state.questionQueued, true))
        return;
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
    state.questionQueued = false;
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
    } else if (answer && answer->errorCode != NotDeliveredCode) {
        // The register (or its driver) does not answer the question.
        state.canAsk = false;
    } else {
        state.learnFailed = true;
    }
    VL_LOG_INFO("[KKT] op=asked device=", deviceUuid, " code=", answer ? answer->errorCode : -1, " counter=",
                state.counter, " open=", last ? last->openDocument : -1);
    // A task whose request the register may still execute is resolved by a
    // question asked once that time is over: meanwhile nothing else goes.
    bool lateWait = false;
    for (const EntryPtr& entry : std::as_const(state.unresolved))
        lateWait = lateWait || entry->lateUntil > monotonicMs();
    const QList<EntryPtr> unresolved = lateWait ? QList<EntryPtr>() : std::exchange(state.unresolved, {});
    state.asking = false;
    for (qsizetype at = 0; at < unresolved.size(); ++at)
        resolve(unresolved.at(at), last ? &*last : nullptr, at + 1 == unresolved.size());
    if (lateWait)
        askWhenDue(deviceUuid, false);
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
    // The tasks that waited go on in their order (behind a task sent again).
    if (state.asking)
        return;
    QList<EntryPtr> waiting = std::exchange(state.held, {});
    for (const EntryPtr& entry : std::as_const(waiting)) {
        if (entry->heldBack)
            state.held.append(entry); // its refusal is still on its way: it goes then
        else
            deliver(entry);
    }
}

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
        entry->handed = false;
        entry->retiring = false;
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
                          bool lookForDocument)
{
    forget(entry);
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

TaskDispatcher::JournalEnd TaskDispatcher::journalEndOf(const EntryPtr& entry) const
{
    JournalEnd end;
    // A repetition's outcome is the repeated row's; a task's, the row of its
    // execution, or a row of its own named after its queue entry.
    const QString repeated = entry->context.value(RepeatedRowKey).toString();
    end.journalUuid = !repeated.isEmpty() ? repeated : !entry->journalUuid.isEmpty() ? entry->journalUuid : entry->uuid;
    end.deviceUuid = entry->deviceUuid;
    const IDevice* device = m_registers ? m_registers->knownDevice(entry->deviceUuid) : nullptr;
    end.deviceName = device ? device->name() : QString();
    end.taskName = entry->task ? entry->task->name() : QString();
    end.body = entry->task ? QString::fromUtf8(TaskCodec::formText(*entry->task)) : QString();
    end.now = nowSeconds();
    return end;
}

void TaskDispatcher::compactMarks()
{
    // The rows whose committed state does not hold their mark yet: still
    // queued, or marked in a transaction not yet committed.
    m_compaction = QtConcurrent::run([marks = &m_marks] {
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

void TaskDispatcher::linkJournal(const QString& deviceUuid, const QString& journalUuid)
{
    auto executing = m_executing.find(deviceUuid);
    if (executing == m_executing.end() || executing->linked)
        return;
    executing->linked = true;
    const QString uuid = executing->entryUuid;
    if (const EntryPtr entry = m_entries.value(uuid))
        entry->journalUuid = journalUuid;
    m_writer->post([uuid, journalUuid](JournalWriter::Batch& batch) {
        if (!batch.removedLater(uuid))
            batch.write(QStringLiteral("UPDATE kkt_task_queue SET journal_uuid = ? WHERE uuid = ?"),
                        {journalUuid, uuid});
    });
}

void TaskDispatcher::forget(const EntryPtr& entry)
{
    const auto key = m_inFlight.constFind(inFlightKey(entry->deviceUuid, entry->task.data()));
    if (key != m_inFlight.constEnd() && *key == entry)
        m_inFlight.erase(key);
    const auto executing = m_executing.constFind(entry->deviceUuid);
    if (executing != m_executing.constEnd() && executing->entryUuid == entry->uuid)
        m_executing.erase(executing);
}

IDevice::PromiseAnswer TaskDispatcher::noDeviceAnswer(const EntryPtr& entry) const
{
    const QString name = entry->task ? entry->task->name() : QString();
    return IDevice::PromiseAnswer{{}, {}, NotDeliveredCode, KktTexts::tr(KktTexts::QueueDeviceGone).arg(name)};
}

QFuture<void> TaskDispatcher::recover()
{
    QFuture<QList<QueueRow>> rows = QtConcurrent::run([] {
        QSqlQuery query = AsyncSQLQuery::execHere(
            QStringLiteral("SELECT q.uuid, q.kkt_uuid, q.task, q.context, q.state, q.journal_uuid, q.answer, "
                           "q.doc_before, t.is_completed, t.answer FROM kkt_task_queue q "
                           "LEFT JOIN kkt_task t ON t.uuid = q.journal_uuid AND COALESCE(q.journal_uuid, '') <> '' "
                           "ORDER BY q.created_at, q.rowid"));
        QList<QueueRow> found;
        while (query.next()) {
            QueueRow row;
            row.uuid = query.value(0).toString();
            row.deviceUuid = query.value(1).toString();
            row.form = query.value(2).toString();
            row.context = parsed(query.value(3).toString());
            row.state = queueState(query.value(4));
            row.journalUuid = query.value(5).toString();
            row.answer = parsed(query.value(6).toString());
            row.docBefore = query.value(7).isNull() ? -1 : query.value(7).toLongLong();
            row.journalCompleted = query.value(8).toInt() != 0;
            row.journalAnswer = query.value(9).toString();
            found.append(row);
        }
        query.finish();
        return found;
    });
    const QPointer<TaskDispatcher> self(this);
    const QFuture<void> recovery = vl::then(rows, vl::guiContext(), [self](const QList<QueueRow>& found) {
        if (self)
            self->resume(found);
    });
    // Rows gone meanwhile are forgotten once the last recovery under way has
    // taken up what it read, however it ended.
    ++m_recoveriesUnderWay;
    vl::onFinished(recovery, this, [this](const QFuture<void>&) {
        if (--m_recoveriesUnderWay == 0)
            forgetRemovedRows();
    });
    return recovery;
}

void TaskDispatcher::resume(const QList<QueueRow>& found)
{
    const QSet<QString> marked = m_marks.marked();
    // The order the marked tasks were sent in (the last mark of each).
    QHash<QString, qsizetype> sentAt;
    const QStringList order = m_marks.markOrder();
    for (qsizetype at = 0; at < order.size(); ++at)
        sentAt.insert(order.at(at), at);
    QList<EntryPtr> queued;
    QHash<QString, QList<std::pair<qsizetype, EntryPtr>>> unresolved;
    const auto entryOf = [this](const QueueRow& row, const QSharedPointer<ITask>& task) {
        auto entry = EntryPtr::create();
        entry->uuid = row.uuid;
        entry->deviceUuid = row.deviceUuid;
        entry->task = task;
        entry->context = row.context;
        entry->kept = true;
        entry->persistent = true;
        entry->pauseMs = m_delayMs;
        entry->journalUuid = row.journalUuid;
        entry->result = std::make_shared<AnswerOutcome>();
        m_entries.insert(row.uuid, entry);
        entryStarted(entry);
        return entry;
    };
    for (const QueueRow& read : found) {
        QueueRow row = read;
        // Queued by this run after the rows were read, or taken up already.
        if (m_known.contains(row.uuid))
            continue;
        m_known.insert(row.uuid);
        QString error;
        const QSharedPointer<ITask> task = TaskCodec::decode(parsed(row.form), &error);
        const QString uuid = row.uuid;
        // An answer the store could not take: it is the row's.
        if (const auto kept = m_keptAnswers.constFind(uuid); kept != m_keptAnswers.constEnd()) {
            const QJsonObject form = QJsonDocument::fromJson(*kept).object();
            row.state = Answered;
            row.answer = form.value(QStringLiteral("answer")).toObject();
            if (row.journalUuid.isEmpty())
                row.journalUuid = form.value(QStringLiteral("journal_uuid")).toString();
            if (row.docBefore < 0)
                row.docBefore = form.value(QStringLiteral("doc_before")).toInteger(-1);
        }
        if (row.state == Check || row.state == StoredCheck) {
            // Kept until a person resolves it.
            const EntryPtr shown = EntryPtr::create();
            shown->task = task;
            shown->context = row.context;
            addCheck(row.deviceUuid, uuid, checkLabel(shown));
            continue;
        }
        // A row left queued reached its driver when the file holds its
        // mark or a journal row was linked to it. A row whose state cannot
        // be read is taken as sent: sending its task again could register
        // a sale or a deposit twice, so it is resolved by the register. So is
        // every row a run left that a power cut may have ended: its mark may
        // be lost.
        const bool sent = row.state == Sent || row.state == Unreadable
                          || (row.state == Queued
                              && (marked.contains(uuid) || !row.journalUuid.isEmpty() || m_marks.marksMayBeLost()));
        if (row.state == Queued && !sent) {
            if (!task) {
                VL_LOG_WARNING("[KKT] op=recover status=error entry=", uuid, " msg=", error);
                postRemoval(m_writer, uuid, removalReport(uuid));
                continue;
            }
            VL_LOG_INFO("[KKT] op=recover task=", task->name(), " entry=", uuid, " state=queued");
            queued << entryOf(row, task);
            continue;
        }
        const EntryPtr entry = entryOf(row, task);
        entry->handed = true;
        const qint64 before = m_marks.documentBefore(uuid);
        entry->before = before >= 0 ? before : row.docBefore;
        if (row.state == Answered || (sent && row.journalCompleted)) {
            // The register's answer reached the store (with the row, or in the
            // journal) before the program stopped: the outcome is stored from it.
            const IDevice::PromiseAnswer answer =
                row.state == Answered
                    ? answerOfForm(row.answer)
                    : IDevice::PromiseAnswer{{}, QJsonDocument::fromJson(row.journalAnswer.toUtf8()), 0, QString()};
            VL_LOG_INFO("[KKT] op=recover entry=", uuid, " state=answered");
            if (m_keptAnswers.contains(uuid)) {
                entry->fromKeep = true;
                ++m_keptStoring;
            }
            complete(entry, answer);
            continue;
        }
        VL_LOG_INFO("[KKT] op=recover entry=", uuid, " state=sent before=", entry->before);
        unresolved[row.deviceUuid].append({sentAt.value(uuid, -1), entry});
    }
    // Earlier runs' kept answers are all with their rows now (or their rows
    // are gone with their outcomes); the file forgets them once they are stored.
    m_keptAnswers.clear();
    forgetKeptAnswers();
    // What the register did with the tasks it got is asked before anything
    // else goes to it: the queued tasks wait at its gate meanwhile.
    for (auto device = unresolved.begin(); device != unresolved.end(); ++device) {
        std::stable_sort(device->begin(), device->end(),
                         [](const auto& one, const auto& other) { return one.first < other.first; });
        Register& state = stateOf(device.key());
        const qint64 lateUntil = lateUntilOf(device.key());
        for (const auto& [at, entry] : std::as_const(*device)) {
            entry->lateUntil = lateUntil;
            state.unresolved.append(entry);
        }
        askWhenDue(device.key(), true);
    }
    for (const EntryPtr& entry : std::as_const(queued))
        deliver(entry);
}

bool TaskDispatcher::writeJournalEnd(JournalWriter::Batch& batch, const JournalEnd& end)
{
    KktTask record;
    bool stored = false;
    QSqlQuery& query = batch.exec(QStringLiteral("SELECT * FROM kkt_task WHERE uuid = ?"), {end.journalUuid});
    if (query.next()) {
        record.fromQuery(query);
        stored = true;
    }
    query.finish();
    if (stored && record.is_completed && !end.completed && !end.keepCompletion)
        return false;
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

void TaskDispatcher::keepUnstored(const EntryPtr& entry, const IDevice::PromiseAnswer& answer, std::exception_ptr failure)
{
    // The register did the task: its answer is never dropped. It waits in
    // memory and in the side file for the store.
    auto unstored = std::make_shared<Unstored>();
    unstored->entry = entry;
    unstored->answer = answer;
    m_unstored.insert(entry->uuid, unstored);
    m_entries.remove(entry->uuid);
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
        QJsonObject context = parsed(query.value(3).toString());
        const QString linked = query.value(4).toString();
        const int state = query.value(5).toInt();
        const QJsonObject kept = parsed(query.value(6).toString());
        const qint64 before = query.value(7).toLongLong();
        query.finish();
        // As the handlers get it from a run (outcomeContext).
        if (before >= 0)
            context.insert(QStringLiteral("doc_before"), before);
        if (!linked.isEmpty())
            context.insert(QStringLiteral("run_journal_uuid"), linked);
        const QString repeated = context.value(RepeatedRowKey).toString();
        const QString journalUuid = !repeated.isEmpty() ? repeated : !linked.isEmpty() ? linked : *entryOf;
        QString text = errorText;
        if (finding == CheckFinding::DocumentMade && state == Check) {
            // The register's last document is the task's only when it is the
            // closed one after the counter the task went at; a later one is
            // another's, an open one is not made yet.
            const LastDocument last = LastDocument::fromJson(kept.value(QStringLiteral("last_document")).toObject());
            const bool ours = kept.contains(QStringLiteral("last_document")) && last.knowsNumber()
                              && last.openDocument != 1 && before >= 0 && last.documentNumber == before + 1;
            const QStringList names = handlerNames(context);
            bool stored = false;
            if (ours) {
                const IDevice::PromiseAnswer answer{
                    {}, QJsonDocument(QJsonObject{{QStringLiteral("last_document"), last.toJson()}}), 0, QString()};
                try {
                    QStringList found;
                    for (const QString& name : names) {
                        if (const AnswerHandler handler = handlers.value(name))
                            found += handler(batch, context, answer);
                    }
                    // Stored as the register gave it; what does not fit stays
                    // in the journal row.
                    if (!found.isEmpty())
                        text += QStringLiteral("; ") + found.join(QStringLiteral("; "));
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
    if (entry && entry->handed)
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
    return vl::then(written, vl::guiContext(), [self, entry, entryUuid](QFuture<void> done) {
        const KktPrintingShared::Settled<void> settled = KktPrintingShared::settle(done);
        if (self && settled.done) {
            self->m_entries.remove(entryUuid);
            self->rowRemoved(entryUuid);
            VL_LOG_INFO("[KKT] op=cancel entry=", entryUuid);
        } else if (self && entry && entry->cancelled) {
            // Nothing was cancelled: it is offered again.
            entry->cancelled = false;
            if (entry->persistent && self->m_inFlight.value(inFlightKey(entry->deviceUuid, entry->task.data())) != entry)
                self->offerAgain(entry, 0);
        }
        done.waitForFinished(); // raises the failure again
    });
}

} // namespace Kkt
