#pragma once

#include "devices/kkt/answercodes.h"
#include "devices/kkt/deviceinfo.h"
#include "devices/kkt/devicerow.h"
#include "devices/kkt/family.h"
#include "devices/kkt/ownopendocument.h"
#include "devices/kkt/tasks/itask.h"
#include "devices/shared/surepromise.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QSqlQuery;

namespace Kkt {

// One fiscal register, the base of every register driver. Every fiscal
// operation reaches the register through addTask: tasks wait in a
// first-in first-out queue and are handed to the driver one at a time: the
// first as soon as it is queued, the next as soon as the driver has reported
// the one before; a work timer waits for a driver that is busy (or a
// predecessor that still has a task) and the work stops once the queue is
// empty (the timer rests while the driver has a task); each caller's future
// finishes with the register's answer. The
// base also polls the register's status along with new tasks, refreshes the
// device information hourly (the driver's service tasks), connects on demand
// with one retry and closes the connection after the queue has run empty
// for drivers that do not hold it open.
//
// The object lives on the main thread. Calls of addTask from other threads
// are carried over to it; drivers may report the end of a task
// (_taskExecuted) from any thread. Every future handed out finishes: when the
// device is destroyed with work pending, its callers get AnswerCode::NotDelivered and the
// text "Задание не выполнено: ККТ %1 удалена".
class IDevice : public QObject
{
    Q_OBJECT
public:
    // The answer of every queued task.
    struct PromiseAnswer
    {
        QString deviceName;
        QJsonDocument answer;
        int errorCode = 0; // 0 success, AnswerCode::NotDelivered no connection, else the driver's
        QString error;
    };

    static inline const QString TABLE_NAME = QStringLiteral("kkt");

    IDevice(const QJsonObject& settings, Family family, QObject* parent = nullptr);
    ~IDevice() override;

    // The driver's status task: the same object every time, one of serviceTasks().
    virtual QSharedPointer<ITask> statusTask() = 0;
    // Used by several terminals: stored for every terminal (terminal user 0).
    virtual bool isShared() const;
    virtual QFuture<QJsonObject> ofdDiagnostics() = 0;
    virtual QFuture<bool> kktConnect() = 0;
    virtual QFuture<bool> kktDisconnect() = 0;
    // Starts one task; the driver reports its end with _taskExecuted, once.
    virtual void taskExecute(const QSharedPointer<ITask>& task) = 0;
    // The driver's service tasks, the same objects every time.
    virtual QList<QSharedPointer<ITask>> serviceTasks() = 0;

    // Reads a row of "kkt" into the stored fields; nothing else changes.
    void fromQuery(const QSqlQuery& query);

    // Queues the task; isService is true only for status polls (their answers
    // go to the service handlers). Callable from any thread.
    QFuture<PromiseAnswer> addTask(const QSharedPointer<ITask>& task, bool isService);
    // How a task ended, told to the one who queued it.
    using AnswerHandler = std::function<void(const KktPrintingShared::Settled<PromiseAnswer>&)>;
    // Queues the task like addTask, its end told to the handler instead of
    // through a future: once, on this device's thread (or on the caller's,
    // right away, when it cannot be queued); a device that goes away first
    // tells the removed-device answer. Call it on this device's thread.
    void addTask(const QSharedPointer<ITask>& task, bool isService, AnswerHandler handler);
    // Connects through kktConnect(), at most `retries` times, delayMs apart.
    QFuture<bool> tryConnectWithRetry(int retries, int delayMs);
    // Gives up a manager's check of the register ("Отмена"), `task` being
    // the check's own, in whatever phase it is: the driver stops its
    // connection attempt (abortConnection), no further attempt follows, and
    // whoever waits for the connection learns at once that none was made:
    // the tasks that waited for it are answered as without connection. An
    // information update under way ends cancelled (nothing reports it as a
    // failure), its queued reads dropped. `task`, queued or in hand, is
    // answered at once as without connection. Connected, the driver's
    // exchange in hand is ended when it is `task`'s or the device's own read
    // while no other caller's task is in hand or queued; another caller's
    // task (a sale) keeps its exchange. Nothing happens otherwise.
    void cancelConnection(const ITask* task = nullptr);
    // The drivers call it whenever their connection opens or closes.
    void setKktConnected(bool value);
    // Callers' tasks are queued and the register is connected or a
    // connection attempt is still under way. The device's own status polls
    // and information reads are nobody's work: they go with the device.
    bool hasPendingTasks() const;
    // An information update (runServiceTasks) is under way.
    bool isInfoUpdateRunning() const { return bool(m_pendingInfoUpdate); }
    // Whether any task is queued or with the driver.
    bool isIdle() const;
    // Takes the device out of service: no more hourly refresh; it deletes
    // itself once its queued tasks and the task with the driver have ended.
    void retire();
    // The object this one replaces for the same register (a reload or an
    // edit of the register list): no task goes to the driver while the
    // predecessor still has one, so the register runs one task at a time.
    void setPredecessor(IDevice* predecessor) { m_predecessor = predecessor; }

    // Stored fields (the "kkt" row).
    const DeviceRow& row() const { return m_row; }
    DeviceRow& row() { return m_row; }
    QString uuid() const { return m_row.uuid; }
    bool hasUuid() const { return !m_row.uuid.isEmpty(); }
    QString name() const { return m_row.name; }
    QString type() const { return m_row.type; }
    QJsonObject data() const { return m_row.data; }
    int terminalUserId() const { return m_row.terminalUserId; }
    int legalEntityId() const { return m_row.legalEntityId; }
    int fiscalUserId() const { return m_row.fiscalUserId; }

    // What the driver read from the register.
    const DeviceInfo& info() const { return m_info; }
    int modelCode() const { return m_info.modelCode; }
    QString shiftStateName() const { return m_info.shiftStateName; }
    // The shift state as the register last reported it, also through the
    // answer to an opening or closing made here ("opened", "closed",
    // "expired"); a change is announced with changed(false).
    void setShiftStateName(const QString& name);
    QString firmwareVersion() const { return m_info.firmwareVersion; }
    int receiptLineLength() const { return m_info.receiptLineLength; }
    int receiptLineLengthPix() const { return m_info.receiptLineLengthPix; }
    QDateTime deviceDateTime() const { return m_info.deviceDateTime; }
    QString fnFfdVersion() const { return m_info.fnFfdVersion; }
    QString fnModel() const { return m_info.fnModel; }
    bool fnContainsKeysUpdaterServerUri() const { return m_info.fnContainsKeysUpdaterServerUri; }
    QString fnLivePhase() const { return m_info.fnLivePhase; }
    int fnNumberOfRegistrations() const { return m_info.fnNumberOfRegistrations; }
    int fnRegistrationsRemaining() const { return m_info.fnRegistrationsRemaining; }
    bool fnCriticalError() const { return m_info.fnCriticalError; }
    bool fnMemoryOverflow() const { return m_info.fnMemoryOverflow; }
    bool fnNeedReplacement() const { return m_info.fnNeedReplacement; }
    bool fnOfdTimeout() const { return m_info.fnOfdTimeout; }
    bool fnResourceExhausted() const { return m_info.fnResourceExhausted; }

    // The register's family, and its stored number.
    Family familyKind() const { return m_family; }
    int family() const { return numberOf(m_family); }
    // Whether a document of this terminal's may be open on the register, and
    // why (OwnOpenDocument); the drivers that cancel open documents keep it.
    const OwnOpenDocument& ownOpenDocument() const { return *m_ownOpenDocument; }
    bool constConnection() const { return m_constConnection; }
    bool isHaveCashdraw() const { return m_isHaveCashdraw; }
    bool isConnected() const { return m_connected; }
    // Whether the register answered its last connection: its connection is
    // held, or (a register reached per exchange, which this device closes
    // between exchanges) the last one went through. False from the first
    // failed connection until the next one goes through.
    bool isReachable() const { return m_connected || m_reachable; }
    // The register's last exchange ended without its answer (no connection,
    // no answer): a held connection that a frozen register keeps open is no
    // sign that it answers. False again once it answers anything.
    bool isSilent() const { return m_silent; }
    // The codes of an exchange that ended without the register's answer.
    static bool isSilenceCode(int errorCode)
    {
        return errorCode == AnswerCode::NotDelivered || errorCode == AnswerCode::NoAnswer
               || errorCode == AnswerCode::NotSent;
    }
    bool connectAttemptDone() const { return m_connectAttemptDone; }
    bool isBusy() const { return m_busy.load(); }
    void setBusy(bool busy) { m_busy.store(busy); }
    int taskQueueCount() const { return m_taskQueueCount; }

    // Asked on the device's thread when a task that is not a service poll is
    // taken for the driver (also while the driver still reports the task
    // before): the driver gets the task only once the gate's future has
    // finished, never before; a failed or cancelled gate answers the task with
    // error code GateRefusedCode instead, and the driver never sees it. The
    // fiscal register service records there that the task left its queue.
    using DispatchGate = std::function<QFuture<void>(const QSharedPointer<ITask>& task)>;
    static constexpr int GateRefusedCode = AnswerCode::GateRefused;
    // A gate that only holds the task back (its future failed with a
    // Kkt::GateHeld) answers it with this code and the gate's text: the task
    // was not refused, and the gate's owner hands it over again.
    static constexpr int GateHeldCode = AnswerCode::GateHeld;
    // The answer of a driver that cannot tell whether the register did what
    // the task asked: something of the task's request was written (it may
    // have reached the register, now or later), but no answer that can be
    // trusted came back (lost, spoiled or cut, the connection closed or timed
    // out after the request went out). A driver never sends such a task
    // again by itself; the fiscal register service asks the register
    // (LastDocumentTask) before anything else is done with it.
    //
    // A driver answers AnswerCode::NotSent instead only where it knows that
    // the register cannot have got the task: no connection was made for the
    // request or nothing of it was written (the connection refused, no route,
    // the name not resolved, the connection not made in time); for a task of
    // several requests, nothing of the one that makes its document. The
    // fiscal register service then sends the task again, as one that never
    // reached the register. (AnswerCode::NotDelivered is the device's own, for
    // a task its driver never had, and for one it had when the device goes.)
    static constexpr int OutcomeUnknownCode = AnswerCode::OutcomeUnknown;
    // Whether the register's answer to a question asked after a task of
    // unknown outcome proves that it never got the task when its counter has
    // not moved: true where the register answers its link in order, so that
    // a question answered after the task finds it executed or never to be
    // executed. Where requests reach the register on connections of their
    // own, with no order between them, nothing limits how late a request the
    // driver gave up on is read (held in the network, read late by a busy
    // register): an unmoved counter proves nothing there.
    virtual bool answersInOrder() const { return false; }
    // How long after the driver gave up on a request the fiscal register
    // service waits for the register to execute it before it asks what the
    // register did (milliseconds; 0 asks at once): a request that comes late
    // within that time shows in the register's answer. A bound of the look,
    // never a proof that a request did not come.
    virtual int lateRequestMs() const { return 0; }
    // The register reads a fiscal document back by its number
    // (LastDocumentTask::number) with every requisite, the sale's mark
    // among them.
    virtual bool readsDocumentsByNumber() const { return false; }
    void setDispatchGate(DispatchGate gate) { m_dispatchGate = std::move(gate); }

    // Intervals that tests shorten: the work tick (100 ms) that asks a busy
    // driver again, the information
    // refresh (3600000 ms) and the pause between connection attempts (500 ms).
    void setWorkInterval(int ms) { m_workIntervalMs = ms; }
    void setServiceInterval(int ms);
    void setConnectRetryDelay(int ms) { m_retryDelayMs = ms; }
    // Milliseconds since the last status poll rode along with a task, on the
    // monotonic clock (a poll rides along once it is older than 30 s).
    qint64 lastStatusPollAge() const;
    void setLastStatusPollAge(qint64 ms);

public slots:
    // Queues every service task; true when all of them succeeded. False at
    // once while an earlier update is still under way.
    QFuture<bool> runServiceTasks();

signals:
    void kktConnectedChanged();
    // isSilent() changed.
    void silentChanged();
    void _taskExecuted(QSharedPointer<Kkt::ITask> task, QJsonDocument answerValue, int errorCode, QString error);
    void taskStartExecute(QString uuid, QString taskName, QJsonDocument task);
    void taskEndExecute(QString uuid, QJsonDocument answer, int errorCode, QString error);
    void error(QString error);
    void beginWork();
    void stopWork();
    void changed(bool needSave);
    void serialNumberActuallyChanged(QString oldValue, QString newValue);
    void dateTimeIsError(QDateTime datetime);

protected:
    using ServiceHandler = std::function<void(const QJsonDocument&)>;

    DeviceInfo& mutableInfo() { return m_info; }
    // The drivers' hold of ownOpenDocument(), and the same for work that may
    // end after the device is gone.
    OwnOpenDocument& ownOpen() { return *m_ownOpenDocument; }
    std::shared_ptr<OwnOpenDocument> sharedOwnOpen() const { return m_ownOpenDocument; }
    void setConstConnection(bool value) { m_constConnection = value; }
    // One handler per service task, filled by the driver's constructor.
    void addServiceHandler(const QSharedPointer<ITask>& task, ServiceHandler handler);
    // The driver's part of cancelConnection: it stops the connection attempt
    // it makes and ends the exchange it has in hand as a lost link (its
    // report of that task follows as usual). By default nothing.
    virtual void abortConnection() {}

private slots:
    void onBeginWork();
    void onStopWork();
    void onWorkTimer();
    void on_taskExecuted(QSharedPointer<Kkt::ITask> task, QJsonDocument answerValue, int errorCode, QString error);

private:
    struct QueueItem
    {
        QSharedPointer<ITask> task;
        bool isService = false;
    };
    using AnswerPromise = KktPrintingShared::SurePromise<PromiseAnswer>;
    using BoolPromise = KktPrintingShared::SurePromise<bool>;

    // Whoever waits for a queued task's answer: its promise, or its handler.
    struct PendingAnswer
    {
        std::shared_ptr<AnswerPromise> promise;
        AnswerHandler handler;
    };

    QFuture<PromiseAnswer> queueTask(const QSharedPointer<ITask>& task, bool isService);
    void enqueue(const QSharedPointer<ITask>& task, bool isService, PendingAnswer pending);
    // The queue is worked from now on: its first task is taken at once.
    void startWorking();
    // After a task was taken or not: the work ends with an empty queue, the
    // timer rests while the driver has a task and runs while it is busy.
    void settleWork();
    // Takes the first queued task and hands it on (dispatch) when the driver
    // is free and has no task; false when nothing was taken.
    bool takeNextTask(bool afterReport);
    // Hands the task to the driver, through the dispatch gate when one is set.
    // `afterReport`: called while the driver reports its last task, so the
    // driver gets this one in an event of its own, never inside that report.
    void dispatch(const QueueItem& item, bool afterReport);
    void passSettledGate(const QSharedPointer<ITask>& task, const QFuture<void>& gate);
    void passGate(const QSharedPointer<ITask>& task, bool passed, const QString& reason, bool held = false);
    QFuture<PromiseAnswer> connectThenQueue(const QSharedPointer<ITask>& task, bool isService);
    void forwardAnswer(const QFuture<PromiseAnswer>& future, const std::shared_ptr<AnswerPromise>& promise);
    std::shared_ptr<AnswerPromise> newAnswerPromise() const;
    // The task's carrying over from another thread has ended: it is queued here.
    void takeCarried(const std::shared_ptr<AnswerPromise>& promise);
    PromiseAnswer answerOf(const QJsonDocument& answer, int errorCode, const QString& error) const;
    PromiseAnswer noConnectionAnswer() const;
    void failQueuedTasks();
    void setReachable(bool value);
    // A connection attempt (tryConnectWithRetry) has not ended yet.
    bool connectionUnderWay() const;
    void endInfoUpdate(bool ok);
    void dropQueuedServiceTasks();
    void deleteIfRetiredAndIdle();

    const Family m_family;
    const std::shared_ptr<OwnOpenDocument> m_ownOpenDocument = std::make_shared<OwnOpenDocument>();
    DeviceRow m_row;
    DeviceInfo m_info;

    bool m_constConnection = true;
    bool m_isHaveCashdraw = false;
    bool m_connected = false;
    bool m_reachable = false;
    bool m_silent = false;
    // The device closed the connection itself, its queue having run empty.
    bool m_closedIdle = false;
    bool m_connectAttemptDone = false;
    std::atomic<bool> m_busy{false};
    int m_taskQueueCount = 0;
    bool m_retired = false;

    QList<QueueItem> m_taskQueue;
    // Handed to the driver, its report not yet arrived.
    QList<QueueItem> m_inFlight;
    // Who waits for the answers of the queued tasks: per task object, oldest first.
    QHash<const ITask*, QList<PendingAnswer>> m_pendingAnswers;
    QHash<const ITask*, ServiceHandler> m_serviceHandlers;
    std::map<const ITask*, bool> m_serviceTaskDone;
    std::shared_ptr<BoolPromise> m_pendingInfoUpdate;
    // The connection attempts under way (tryConnectWithRetry), ended at once
    // by cancelConnection.
    QList<std::weak_ptr<BoolPromise>> m_connectAttempts;
    // Callers' tasks waiting for a connection to be queued (connectThenQueue).
    QHash<const ITask*, std::weak_ptr<AnswerPromise>> m_awaitingConnection;
    DispatchGate m_dispatchGate;
    // The answers of tasks queued from other threads that are still on their
    // way to this thread. Those threads never read the row (this thread may
    // be rewriting it), so the device names itself in these answers when it
    // goes before it took their tasks.
    std::mutex m_carriedLock;
    QList<std::weak_ptr<AnswerPromise>> m_carried;
    QPointer<IDevice> m_predecessor;

    // The queue is being worked (from beginWork to stopWork); the work timer
    // rests while the driver has a task, whose report takes the next one.
    bool m_working = false;
    QTimer m_workTimer;
    QTimer m_serviceTimer;
    // When the last status poll was queued: QDeadlineTimer's milliseconds.
    qint64 m_lastStatusPollAt = 0;
    int m_workIntervalMs = 100;
    int m_retryDelayMs = 500;
};

} // namespace Kkt

Q_DECLARE_METATYPE(Kkt::IDevice::PromiseAnswer)
