#include "services/kkt/taskdispatcher.h"

#include "api/asyncsqlquery.h"
#include "devices/kkt/basefactory.h"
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
#include "services/kkt/repeater.h"
#include "services/kkt/taskcodec.h"
#include "utils/dbconnectionmanager.h"
#include "utils/jsonwriter.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>

namespace Kkt {

namespace {

enum QueueState { Queued = 0, Sent = 1, Answered = 2, Unreadable = -1 };

// A queue row's state as this program writes it (a whole 0, 1 or 2); any other
// value (a text, a fraction, another number) is unreadable, and its task may
// have reached the register.
int queueState(const QVariant& value)
{
    const int type = value.typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Int)
        return Unreadable;
    const qint64 state = value.toLongLong();
    return state == Queued || state == Sent || state == Answered ? int(state) : Unreadable;
}

// The code of a journal row whose task was cut off by a restart, and of
// one whose queued task a person cancelled.
constexpr int InterruptedCode = -12;
constexpr int CancelledCode = -13;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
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

// The queue row's removal, which nobody waits for; `done` hears how it ended.
void postRemoval(JournalWriter* writer, const QString& uuid, JournalWriter::Done done)
{
    writer->post([uuid](JournalWriter::Batch& batch) { deleteRow(batch, uuid); }, {}, std::move(done));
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

struct TaskDispatcher::QueueRow
{
    QString uuid;
    QString deviceUuid;
    QString form;
    QJsonObject context;
    int state = Queued;
    QString journalUuid;
    QJsonObject answer;
};

// The entries whose queue rows the writer has committed (or failed to),
// taken up on the GUI thread together: one event for all the rows of a
// commit, not one per row.
struct TaskDispatcher::Committed
{
    static void add(const std::shared_ptr<Committed>& inbox, const EntryPtr& entry, std::exception_ptr failure);
    // A queue row whose removal is committed.
    static void addRemoved(const std::shared_ptr<Committed>& inbox, const QString& uuid);
    // On the GUI thread: each entry in the order committed, to its register;
    // then the removed rows, to the dispatcher.
    void handOn();

    QMutex mutex;
    QList<std::pair<EntryPtr, std::exception_ptr>> rows;
    QStringList removed;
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
    // The caller's outcome: finished once; a dispatcher that goes away first
    // leaves the answer that the service stopped.
    std::shared_ptr<Outcome> result;
};

TaskDispatcher::TaskDispatcher(BaseFactory* registers, JournalWriter* writer, QObject* parent)
    : QObject(parent),
      m_registers(registers),
      m_writer(writer),
      m_committed(std::make_shared<Committed>()),
      m_marks(DispatchMarks::pathFor(DbConnectionManager::instance()
                                         ? DbConnectionManager::instance()->database().databaseName()
                                         : QString()))
{
    m_committed->dispatcher = this;
}

TaskDispatcher::~TaskDispatcher()
{
    m_compaction.waitForFinished();
}

void TaskDispatcher::setAnswerHandler(const QString& kind, AnswerHandler handler)
{
    m_handlers.insert(kind, std::move(handler));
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
    const qint64 now = nowSeconds();
    // The row's texts are made by the preparation; the register gets the
    // task only after the row is committed, so nothing changes it meanwhile.
    auto values = std::make_shared<QVariantList>();
    m_writer->post(
        [values](JournalWriter::Batch& batch) {
            batch.write(QStringLiteral("INSERT INTO kkt_task_queue (uuid, kkt_uuid, task, context, state, created_at, "
                                       "updated_at) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                        *values);
        },
        [values, entry, now] {
            *values = {entry->uuid, entry->deviceUuid, QString::fromUtf8(TaskCodec::formText(*entry->task)),
                       compact(entry->context), now, now};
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
    {
        QMutexLocker lock(&inbox->mutex);
        inbox->removed.append(uuid);
        if (std::exchange(inbox->posted, true))
            return;
    }
    QMetaObject::invokeMethod(
        vl::guiContext(), [inbox] { inbox->handOn(); }, Qt::QueuedConnection);
}

void TaskDispatcher::Committed::handOn()
{
    QList<std::pair<EntryPtr, std::exception_ptr>> taken;
    QStringList gone;
    {
        QMutexLocker lock(&mutex);
        taken.swap(rows);
        gone.swap(removed);
        posted = false;
    }
    for (const auto& [entry, failure] : std::as_const(taken)) {
        if (failure)
            entry->result->fail(failure);
        else if (dispatcher)
            dispatcher->deliver(entry);
        // else the service stopped: the caller gets its answer for that.
    }
    for (const QString& uuid : std::as_const(gone)) {
        if (dispatcher)
            dispatcher->rowRemoved(uuid);
    }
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
    if (!settled.value) {
        abandon(entry, settled.error);
        return;
    }
    if (entry->cancelled) {
        // Its row went with the cancellation.
        forget(entry);
        m_entries.remove(entry->uuid);
        entry->result->finish(*settled.value);
        return;
    }
    if (settled.value->errorCode == NotDeliveredCode && !entry->handed && entry->persistent) {
        forget(entry);
        if (!std::exchange(entry->told, true))
            emit notDelivered(entry->task->name(), settled.value->error);
        offerAgain(entry, entry->pauseMs);
        entry->pauseMs = qMin(entry->pauseMs * 2, qMax(m_longestPauseMs, m_delayMs));
        return;
    }
    if (settled.value->errorCode == NotDeliveredCode && !entry->handed && m_attempts > 1) {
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
                IDevice::PromiseAnswer answer;
                try {
                    answer = done.result();
                } catch (const NotDeliveredException& undelivered) {
                    answer = undelivered.answer();
                } catch (...) {
                    if (self)
                        self->abandon(entry, std::current_exception());
                    else
                        entry->result->fail(std::current_exception());
                    return;
                }
                if (self)
                    self->complete(entry, answer);
                else
                    entry->result->finish(answer);
            });
    });
}

void TaskDispatcher::abandon(const EntryPtr& entry, const std::exception_ptr& error)
{
    forget(entry);
    m_entries.remove(entry->uuid);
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
    const AnswerHandler handler = m_handlers.value(entry->context.value(QStringLiteral("handler")).toString());
    if (!handler) {
        postRemoval(m_writer, uuid, removalReport(uuid));
        entry->result->finish(answer);
        return;
    }
    // The outcome and the row's end are one transaction: a restart finds
    // either the row (sent, or with its answer) or the outcome, never both.
    const QJsonObject context = entry->context;
    JournalWriter* writer = m_writer;
    const std::shared_ptr<Committed> committed = m_committed;
    vl::then(storeOutcome(handler, uuid, context, answer), [writer, committed, uuid, entry, answer](QFuture<void> done) {
        const KktPrintingShared::Settled<void> stored = KktPrintingShared::settle(done);
        if (stored.done) {
            Committed::addRemoved(committed, uuid);
            entry->result->finish(answer);
            return;
        }
        // The outcome could not be stored: the answer stays with the row,
        // and the next start stores it.
        const QString form = compact(answerForm(answer));
        const qint64 now = nowSeconds();
        writer->post([uuid, form, now](JournalWriter::Batch& batch) {
            batch.write(QStringLiteral("UPDATE kkt_task_queue SET state = 2, answer = ?, updated_at = ? WHERE uuid = ?"),
                        {form, now, uuid});
        });
        stored.error ? entry->result->fail(stored.error) : entry->result->cancel();
    });
}

QFuture<void> TaskDispatcher::storeOutcome(const AnswerHandler& handler, const QString& uuid, const QJsonObject& context,
                                           const IDevice::PromiseAnswer& answer)
{
    return m_writer->submit([handler, uuid, context, answer](JournalWriter::Batch& batch) {
        handler(batch, context, answer);
        deleteRow(batch, uuid);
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
    entry->handed = true;
    m_executing.insert(deviceUuid, Executing{entry->uuid, entry->task->journaled, false});
    if (!entry->kept)
        return QtFuture::makeReadyFuture();
    const QString uuid = entry->uuid;
    // The driver gets the task once its mark is in the file; the register
    // learns why when the file would not take it.
    QString error;
    if (!m_marks.mark(uuid, &error))
        return KktPrintingShared::failedFuture<void>(KktPrintingShared::TextException(error, QString()));
    // The row takes the mark with the writes that follow; until then the
    // file holds it. A row whose end is asked for by then needs no mark of
    // its own: until that end is committed, the row stays queued in the
    // store, and the file keeps the marks of queued rows.
    const qint64 now = nowSeconds();
    m_writer->post(
        [entry, now](JournalWriter::Batch& batch) {
            if (!entry->retiring.load())
                batch.write(QStringLiteral("UPDATE kkt_task_queue SET state = 1, updated_at = ? WHERE uuid = ?"),
                            {now, entry->uuid});
        },
        {},
        JournalWriter::onAppFailure([uuid](const AppException& failure) {
            VL_LOG_WARNING("[KKT] op=mark status=error entry=", uuid, " msg=", failure.message(), " desc=",
                           failure.description());
        }));
    if (m_marks.wantsCompaction() && !m_compaction.isRunning())
        compactMarks();
    return QtFuture::makeReadyFuture();
}

void TaskDispatcher::compactMarks()
{
    // The rows whose committed state does not hold their mark yet: still
    // queued, or marked in a transaction not yet committed.
    m_compaction = QtConcurrent::run([marks = &m_marks] {
        marks->compact([] {
            QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE state = 0"));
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
    m_writer->post([uuid, journalUuid](JournalWriter::Batch& batch) {
        batch.write(QStringLiteral("UPDATE kkt_task_queue SET journal_uuid = ? WHERE uuid = ?"), {journalUuid, uuid});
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
            QStringLiteral("SELECT uuid, kkt_uuid, task, context, state, journal_uuid, answer FROM kkt_task_queue "
                           "ORDER BY created_at, rowid"));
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
    {
        for (const QueueRow& row : found) {
            // Queued by this run after the rows were read, or taken up already.
            if (m_known.contains(row.uuid))
                continue;
            m_known.insert(row.uuid);
            QString error;
            const QSharedPointer<ITask> task = TaskCodec::decode(parsed(row.form), &error);
            const QString uuid = row.uuid;
            // A row left queued reached its driver when the file holds its
            // mark or a journal row was linked to it. A row whose state cannot
            // be read is taken as sent: sending its task again could register
            // a sale or a deposit twice, so it ends as interrupted, for a
            // person to check. So does every row a run left that a power cut
            // may have ended: its mark may be lost.
            const bool sent = row.state == Sent || row.state == Unreadable
                              || (row.state == Queued
                                  && (marked.contains(uuid) || !row.journalUuid.isEmpty() || m_marks.marksMayBeLost()));
            if (row.state == Queued && !sent) {
                if (!task) {
                    VL_LOG_WARNING("[KKT] op=recover status=error entry=", uuid, " msg=", error);
                    postRemoval(m_writer, uuid, removalReport(uuid));
                    continue;
                }
                auto entry = EntryPtr::create();
                entry->uuid = uuid;
                entry->deviceUuid = row.deviceUuid;
                entry->task = task;
                entry->context = row.context;
                entry->kept = true;
                entry->persistent = true;
                entry->pauseMs = m_delayMs;
                m_entries.insert(uuid, entry);
                VL_LOG_INFO("[KKT] op=recover task=", task->name(), " entry=", uuid, " state=queued");
                deliver(entry);
            } else if (sent) {
                recoverInterrupted(row, task ? task->name() : QString());
            } else {
                const AnswerHandler handler = m_handlers.value(row.context.value(QStringLiteral("handler")).toString());
                if (handler)
                    storeOutcome(handler, uuid, row.context, answerOfForm(row.answer));
                else
                    postRemoval(m_writer, uuid, removalReport(uuid));
            }
        }
    }
}

void TaskDispatcher::recoverInterrupted(const QueueRow& row, const QString& taskName)
{
    const IDevice* device = m_registers ? m_registers->deviceByUuid(row.deviceUuid) : nullptr;
    const QString deviceName = device ? device->name() : QString();
    const qint64 now = nowSeconds();
    QString errorText = KktTexts::tr(KktTexts::InterruptedError);
    const QString receiptUuid = row.context.value(QStringLiteral("receipt_uuid")).toString();
    if (!receiptUuid.isEmpty())
        errorText += QLatin1Char(' ') + KktTexts::tr(KktTexts::OfReceipt).arg(receiptUuid);
    JournalEnd end{row.journalUuid.isEmpty() ? row.uuid : row.journalUuid, row.deviceUuid, deviceName, taskName,
                   row.form, InterruptedCode, errorText, 0, now};
    const QString uuid = row.uuid;
    const AnswerHandler handler = m_handlers.value(row.context.value(QStringLiteral("handler")).toString());
    const QJsonObject context = row.context;
    auto notify = std::make_shared<bool>(true);
    vl::then(m_writer->submit([=](JournalWriter::Batch& batch) {
        QJsonDocument journaled;
        *notify = writeJournalEnd(batch, end, &journaled);
        // The register's answer reached the journal before the program
        // stopped: the outcome is stored from it.
        if (!*notify && handler && !journaled.isNull())
            handler(batch, context, IDevice::PromiseAnswer{deviceName, journaled, 0, QString()});
        deleteRow(batch, uuid);
    }),
        vl::guiContext(), [self = QPointer<TaskDispatcher>(this), notify, taskName, deviceName] {
            if (*notify) {
                VL_LOG_WARNING("[KKT] op=recover status=interrupted task=", taskName, " device=", deviceName);
                if (self)
                    emit self->interrupted(taskName, deviceName);
            }
        });
}

bool TaskDispatcher::writeJournalEnd(JournalWriter::Batch& batch, const JournalEnd& end, QJsonDocument* completedAnswer)
{
    KktTask record;
    bool stored = false;
    QSqlQuery& query = batch.exec(QStringLiteral("SELECT * FROM kkt_task WHERE uuid = ?"), {end.journalUuid});
    if (query.next()) {
        record.fromQuery(query);
        stored = true;
    }
    query.finish();
    if (stored && record.is_completed) {
        if (completedAnswer)
            *completedAnswer = QJsonDocument::fromJson(record.answer.toUtf8());
        return false;
    }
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
    record.error_code = end.errorCode;
    record.error_message = end.errorText;
    record.is_completed = false;
    record.completed_at = end.now;
    record.updated_at = end.now;
    for (const char* field : {"kkt_uuid", "kkt_name", "name", "body", "error_code", "error_message", "is_completed",
                              "completed_at", "created_by"})
        record.markChanged(field);
    batch.insertWithOutbox(record);
    return true;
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
        QString error;
        const QSharedPointer<ITask> task = TaskCodec::decode(parsed(form), &error);
        writeJournalEnd(batch, JournalEnd{entryUuid, deviceUuid, names.value(deviceUuid), task ? task->name() : QString(), form,
                                          CancelledCode, errorText, userId, now});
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
