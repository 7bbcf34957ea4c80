#pragma once

#include "devices/kkt/idevice.h"
#include "services/kkt/dispatchmarks.h"
#include "services/kkt/journalwriter.h"
#include "exceptions/appexception.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <utility>
#include <memory>

namespace Kkt {

class BaseFactory;

// The way every task of the fiscal register service reaches a register, so
// that a fiscal task is neither lost nor executed twice:
//
// 1. A task that can be kept (TaskCodec) is first written to the queue table
//    "kkt_task_queue" (state 0, queued); only then is it handed to the
//    register's queue.
// 2. Just before the register gives it to its driver, the dispatch gate
//    records that it left the queue: the mark is appended to the file of
//    dispatch marks (DispatchMarks) before the driver gets it, and the row
//    takes it (state 1, sent) in the writer's next transaction.
// 3. When the answer comes, a task with an answer handler (the receipt's
//    fiscal data) has its outcome stored by the handler in the same
//    transaction that retires its row, so that a restart can neither lose
//    the outcome after the row went nor store it a second time; any other
//    task's row goes at once. Should that transaction fail, the answer is
//    kept with the row (state 2) for the next start to store.
//
// A register that cannot be reached never gets the task: such an answer
// (code -3 before the gate) is retried up to `attempts` deliveries in all,
// `delay` ms apart (Repeater), and then reported to the caller waiting for
// it. A task taken up after a restart has no caller waiting: it stays queued
// and is offered again, the pause doubling from `delay` up to the longest
// pause, until the register takes it or a person cancels it (cancel()). A
// task that reached the driver is never sent again by the service.
//
// After a restart, recover() sends the tasks still queued (state 0, no mark
// in the file, no journal row linked), runs the handlers of answered ones
// (state 2), and marks those that reached a driver without an answer (state 1,
// or a mark in the file, or a journal row linked) as interrupted in the task
// journal: the user checks the register before repeating them. When the run
// that left them may have been ended by a power cut (it did not close, and
// the machine was started again since), marks may be lost: then every task
// it left queued is marked interrupted too, and none is sent again.
//
// GUI thread; submit() may be called from any thread.
class TaskDispatcher : public QObject
{
    Q_OBJECT
public:
    // Stores the outcome of the task's context and the register's answer
    // once the answer has come (also after a restart), in the writer's
    // transaction that also retires the task's queue row; throws to store
    // nothing.
    using AnswerHandler =
        std::function<void(JournalWriter::Batch& batch, const QJsonObject& context, const IDevice::PromiseAnswer& answer)>;

    static constexpr int NotDeliveredCode = -3;
    // A task handed to a register: the register's uuid and the task object.
    using InFlightKey = std::pair<QString, const ITask*>;

    // The file of dispatch marks lies beside the store the calling thread's
    // connection opens.
    TaskDispatcher(BaseFactory* registers, JournalWriter* writer, QObject* parent = nullptr);
    ~TaskDispatcher() override;

    // The handler for contexts whose "handler" is `kind`.
    void setAnswerHandler(const QString& kind, AnswerHandler handler);
    void setDeliveryRetry(int attempts, int delayMs);
    // The longest pause between the offers of a task taken up after a restart.
    void setLongestRetryPause(int ms) { m_longestPauseMs = ms; }

    // Queues the task on the register with the uuid; the future gives the
    // register's answer (an unknown register: code -3 and its text), or the
    // exception of a failed store write (the task was then not sent).
    QFuture<IDevice::PromiseAnswer> submit(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                           const QJsonObject& context = {});
    // As submit, the future giving the answer's object; an answer with an
    // error code fails it with the answer's text (TextException).
    QFuture<QJsonObject> submitForObject(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                         const QJsonObject& context = {});

    // Cancels a queued task that has not reached its register (a person's
    // decision in the task manager): its journal row tells the reason, its
    // queue row goes, and it is never sent. Fails with a text when the task
    // is not queued, has reached the register, or no reason is given.
    QFuture<void> cancel(const QString& entryUuid, const QString& reason, int userId);

    // Takes up what an earlier run left in the queue; call it once the
    // register list has loaded. The future finishes when every recovered
    // task has been handed on (not when their answers came).
    QFuture<void> recover();
    // The queue entries recover() leaves alone now (see m_known).
    int knownCount() const { return int(m_known.size()); }

    // The queue entry of the service's task that the register is executing
    // now, for the task journal: empty when none. `journaled` tells whether
    // the task asks for journal rows (a register that announces every task
    // is kept from journaling the service's own custom tasks).
    struct Executing
    {
        QString entryUuid;
        bool journaled = true;
        bool linked = false;
    };
    Executing executing(const QString& deviceUuid) const { return m_executing.value(deviceUuid); }
    // The journal row of the task that is executing is known: kept with the
    // entry, so that a restart finds it.
    void linkJournal(const QString& deviceUuid, const QString& journalUuid);

signals:
    // A task reached a register's driver and no answer came before the
    // program stopped (emitted by recover()).
    void interrupted(QString taskName, QString deviceName);
    // A task left queued by an earlier run could not be delivered after the
    // restart (its register is gone or cannot be reached).
    void notDelivered(QString taskName, QString error);

private:
    struct Entry;
    using EntryPtr = QSharedPointer<Entry>;
    class Outcome;
    class AnswerOutcome;
    class ObjectOutcome;
    // submit and submitForObject: the entry with its outcome, submitted on
    // this object's thread.
    template <typename OutcomeType, typename Result>
    QFuture<Result> submitWith(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                               const QJsonObject& context);
    EntryPtr newEntry(const QString& deviceUuid, const QSharedPointer<ITask>& task, const QJsonObject& context) const;
    struct QueueRow;
    struct Committed;

    // Takes up the rows an earlier run left (recover()).
    void resume(const QList<QueueRow>& rows);

    void submitHere(const EntryPtr& entry);
    // Hands the entry's task to its register; the entry's outcome finishes
    // with the answer once stored, or the failure.
    void deliver(const EntryPtr& entry);
    // One delivery: the register's future (a ready answer when the register is gone).
    QFuture<IDevice::PromiseAnswer> handOver(const EntryPtr& entry);
    // The entry's register with the dispatch gate on and the entry in flight
    // there; null when the register is gone.
    IDevice* gatedDevice(const EntryPtr& entry);
    // The register's answer to the first delivery.
    void answered(const EntryPtr& entry, const KktPrintingShared::Settled<IDevice::PromiseAnswer>& settled);
    // The deliveries after a first one that did not reach the register.
    void retry(const EntryPtr& entry);
    // A task taken up after a restart that did not reach the register: offered
    // again after `pauseMs`, the pause doubling each time.
    void offerAgain(const EntryPtr& entry, int pauseMs);
    // The register failed the task with an exception (or cancelled it): the
    // caller gets that, and the queue keeps nothing of the task.
    void abandon(const EntryPtr& entry, const std::exception_ptr& error);
    void complete(const EntryPtr& entry, const IDevice::PromiseAnswer& answer);
    QFuture<void> gate(const QString& deviceUuid, const QSharedPointer<ITask>& task);
    void forget(const EntryPtr& entry);
    // The entry's queue row is gone from the store (GUI thread).
    void rowRemoved(const QString& uuid);
    void forgetRemovedRows();
    // The writer's report on a row's removal, passed on to rowRemoved().
    JournalWriter::Done removalReport(const QString& uuid) const;
    IDevice::PromiseAnswer noDeviceAnswer(const EntryPtr& entry) const;
    void recoverInterrupted(const QueueRow& row, const QString& taskName);
    // The end of a task that never ran to its answer, as its journal row:
    // the row the start wrote, or a new one. False when the row tells that
    // the task completed (nothing is written then; `completedAnswer` gets
    // the answer the row holds).
    struct JournalEnd
    {
        QString journalUuid;
        QString deviceUuid;
        QString deviceName;
        QString taskName;
        QString body;
        int errorCode = 0;
        QString errorText;
        int userId = 0;
        qint64 now = 0;
    };
    static bool writeJournalEnd(JournalWriter::Batch& batch, const JournalEnd& end,
                                QJsonDocument* completedAnswer = nullptr);
    // Runs the handler and retires the queue row in one write.
    QFuture<void> storeOutcome(const AnswerHandler& handler, const QString& uuid, const QJsonObject& context,
                               const IDevice::PromiseAnswer& answer);
    // Rewrites the file of marks on a thread of the pool once it has grown.
    void compactMarks();

    BaseFactory* m_registers;
    JournalWriter* m_writer;
    // The entries whose queue row is committed, on their way to the GUI thread.
    std::shared_ptr<Committed> m_committed;
    QHash<QString, AnswerHandler> m_handlers;
    int m_attempts = 3;
    int m_delayMs = 1000;
    int m_longestPauseMs = 60000;
    // Tasks handed to a register and not yet answered, by task object.
    QHash<InFlightKey, EntryPtr> m_inFlight;
    // Per register: the device object its dispatch gate was set on.
    QHash<QString, QPointer<IDevice>> m_gated;
    // The kept entries not yet ended, by queue row.
    QHash<QString, EntryPtr> m_entries;
    // Per register: the service's task its driver has now.
    QHash<QString, Executing> m_executing;
    // The queue entries of this run (submitted or taken up): recover() leaves
    // them alone, so that a task is never delivered twice. An entry stays
    // until its row is gone from the store and no recovery that may have read
    // the row is still under way.
    QSet<QString> m_known;
    // Rows gone while a recovery was under way: forgotten after it.
    QStringList m_removedRows;
    // The recoveries started (recover()) that have not yet taken up their rows.
    int m_recoveriesUnderWay = 0;
    DispatchMarks m_marks;
    QFuture<void> m_compaction;
};

// The answer of a register that could not be reached before the gate: the
// task was not delivered and may be offered again.
class NotDeliveredException : public AppException
{
public:
    explicit NotDeliveredException(const IDevice::PromiseAnswer& answer) : m_answer(answer) {}
    VL_EXCEPTION_PROTOCOL(NotDeliveredException)
    QString message() const override { return m_answer.error; }
    const IDevice::PromiseAnswer& answer() const { return m_answer; }

private:
    IDevice::PromiseAnswer m_answer;
};

} // namespace Kkt
