#include "devices/kkt/idevice.h"
#include "devices/kkt/gateheld.h"

#include "devices/shared/appexception.h"
#include "devices/shared/continuation.h"
#include "devices/shared/whenfinished.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFuture>
#include <QMetaObject>
#include <QPointer>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace Kkt {

namespace {

QString noConnectionText(const QString& name)
{
    return QObject::tr("Невозможно установить соединение с ККТ %1").arg(name);
}

QString removedText(const QString& name)
{
    return QObject::tr("Задание не выполнено: ККТ %1 удалена").arg(name);
}

constexpr qint64 statusPollAgeMs = 30000;
constexpr int serviceIntervalMs = 3600000;

} // namespace

IDevice::IDevice(const QJsonObject& settings, Family family, QObject* parent) : QObject(parent), m_family(family)
{
    qRegisterMetaType<QSharedPointer<Kkt::ITask>>();
    qRegisterMetaType<Kkt::IDevice::PromiseAnswer>();
    m_isHaveCashdraw = settings.value(QStringLiteral("is_have_cashdraw")).toBool(false);
    setLastStatusPollAge(10000);
    connect(this, &IDevice::beginWork, this, &IDevice::onBeginWork);
    connect(this, &IDevice::stopWork, this, &IDevice::onStopWork);
    connect(&m_workTimer, &QTimer::timeout, this, &IDevice::onWorkTimer);
    connect(this, &IDevice::_taskExecuted, this, &IDevice::on_taskExecuted);
    connect(&m_serviceTimer, &QTimer::timeout, this, [this] { runServiceTasks(); });
    m_serviceTimer.start(serviceIntervalMs);
}

IDevice::~IDevice()
{
    m_workTimer.stop();
    m_serviceTimer.stop();
    // The callers of the tasks still waiting get the removed-device answer
    // (their promises' fallback); a running information update is cancelled,
    // so that nobody reports a failed refresh of a device that is gone.
    // Handlers hear it here.
    const auto pending = std::exchange(m_pendingAnswers, {});
    for (const QList<PendingAnswer>& waiting : pending) {
        for (const PendingAnswer& one : waiting) {
            if (one.handler)
                one.handler({PromiseAnswer{m_row.name, QJsonDocument(), AnswerCode::NotDelivered, removedText(m_row.name)}, {}});
        }
    }
    if (m_pendingInfoUpdate)
        m_pendingInfoUpdate->cancel();
    // Tasks still on their way from other threads: their callers get the
    // same answer, once their carrying over is dropped with this object.
    const std::lock_guard lock(m_carriedLock);
    for (const std::weak_ptr<AnswerPromise>& carried : std::as_const(m_carried)) {
        if (const std::shared_ptr<AnswerPromise> promise = carried.lock())
            promise->setFallback(PromiseAnswer{m_row.name, QJsonDocument(), AnswerCode::NotDelivered, removedText(m_row.name)});
    }
}

bool IDevice::isShared() const
{
    return false;
}

void IDevice::fromQuery(const QSqlQuery& query)
{
    m_row.fromQuery(query);
}

void IDevice::setServiceInterval(int ms)
{
    if (!m_retired)
        m_serviceTimer.start(ms);
}

void IDevice::addServiceHandler(const QSharedPointer<ITask>& task, ServiceHandler handler)
{
    m_serviceHandlers.insert(task.data(), std::move(handler));
}

std::shared_ptr<IDevice::AnswerPromise> IDevice::newAnswerPromise() const
{
    return std::make_shared<AnswerPromise>(PromiseAnswer{m_row.name, QJsonDocument(), AnswerCode::NotDelivered, removedText(m_row.name)});
}

IDevice::PromiseAnswer IDevice::answerOf(const QJsonDocument& answer, int errorCode, const QString& error) const
{
    return PromiseAnswer{m_row.name, answer, errorCode, error};
}

IDevice::PromiseAnswer IDevice::noConnectionAnswer() const
{
    return answerOf(QJsonDocument(), AnswerCode::NotDelivered, noConnectionText(m_row.name));
}

void IDevice::forwardAnswer(const QFuture<PromiseAnswer>& future, const std::shared_ptr<AnswerPromise>& promise)
{
    if (future.isFinished()) {
        promise->settleFrom(KktPrintingShared::settle(future));
        return;
    }
    KktPrintingShared::whenFinished(future, this, [promise](const KktPrintingShared::Settled<PromiseAnswer>& settled) {
        promise->settleFrom(settled);
    });
}

void IDevice::takeCarried(const std::shared_ptr<AnswerPromise>& promise)
{
    const std::lock_guard lock(m_carriedLock);
    m_carried.removeIf([&promise](const std::weak_ptr<AnswerPromise>& carried) {
        return !carried.owner_before(promise) && !promise.owner_before(carried);
    });
}

QFuture<IDevice::PromiseAnswer> IDevice::addTask(const QSharedPointer<ITask>& task, bool isService)
{
    if (QThread::currentThread() != thread()) {
        // Nothing of the row is read on this thread: its answers are made on
        // the device's thread, and so is the removed-device answer (in the
        // destructor) should the device go before it takes the task.
        auto promise =
            std::make_shared<AnswerPromise>(PromiseAnswer{QString(), QJsonDocument(), AnswerCode::NotDelivered, removedText(QString())});
        {
            const std::lock_guard lock(m_carriedLock);
            m_carried.append(promise);
        }
        QMetaObject::invokeMethod(
            this,
            [this, promise, task, isService] {
                takeCarried(promise);
                forwardAnswer(addTask(task, isService), promise);
            },
            Qt::QueuedConnection);
        return promise->future();
    }
    if (!m_constConnection || m_connected)
        return queueTask(task, isService);
    return connectThenQueue(task, isService);
}

void IDevice::addTask(const QSharedPointer<ITask>& task, bool isService, AnswerHandler handler)
{
    if (QThread::currentThread() == thread() && (!m_constConnection || m_connected)) {
        enqueue(task, isService, PendingAnswer{{}, std::move(handler)});
        return;
    }
    // The rarer ways (another thread, a connection to make first) through
    // the future.
    vl::then(addTask(task, isService),
        [handler](const QFuture<PromiseAnswer>& done) { handler(KktPrintingShared::settle(done)); });
}

QFuture<IDevice::PromiseAnswer> IDevice::queueTask(const QSharedPointer<ITask>& task, bool isService)
{
    auto promise = newAnswerPromise();
    QFuture<PromiseAnswer> answer = promise->future();
    enqueue(task, isService, PendingAnswer{std::move(promise), {}});
    return answer;
}

void IDevice::enqueue(const QSharedPointer<ITask>& task, bool isService, PendingAnswer pending)
{
    m_taskQueue.append({task, isService});
    m_pendingAnswers[task.data()].append(std::move(pending));
    if (!m_working)
        emit beginWork();
    m_taskQueueCount = int(m_taskQueue.size());
    // The age of the last poll on the monotonic clock: a wall clock set
    // back or forward (a terminal that booted with its clock off and then
    // synchronised it) changes nothing, and reading it costs no local time.
    const qint64 now = QDeadlineTimer::current().deadline();
    if (now - m_lastStatusPollAt > statusPollAgeMs) {
        if (const QSharedPointer<ITask> status = statusTask())
            m_taskQueue.append({status, true});
        m_lastStatusPollAt = now;
    }
}

qint64 IDevice::lastStatusPollAge() const
{
    return QDeadlineTimer::current().deadline() - m_lastStatusPollAt;
}

void IDevice::setLastStatusPollAge(qint64 ms)
{
    m_lastStatusPollAt = QDeadlineTimer::current().deadline() - ms;
}

QFuture<IDevice::PromiseAnswer> IDevice::connectThenQueue(const QSharedPointer<ITask>& task, bool isService)
{
    m_connectAttemptDone = false;
    auto promise = newAnswerPromise();
    if (!isService)
        m_awaitingConnection.insert(task.data(), promise);
    KktPrintingShared::whenFinished(
        tryConnectWithRetry(2, m_retryDelayMs), this,
        [this, promise, task, isService](const KktPrintingShared::Settled<bool>& connected) {
            if (const auto waiting = m_awaitingConnection.constFind(task.data());
                waiting != m_awaitingConnection.constEnd() && waiting->lock() == promise)
                m_awaitingConnection.erase(waiting);
            // Given up (cancelConnection) before it was queued.
            if (promise->isFinished())
                return;
            if (!connected.value) {
                connected.error ? promise->fail(connected.error) : promise->cancel();
                return;
            }
            // Connected: the task is queued even when the driver has not
            // reported the connection yet, so that a driver that is late to
            // report never makes the task wait for connection after connection.
            if (*connected.value)
                forwardAnswer(queueTask(task, isService), promise);
            else
                promise->finish(noConnectionAnswer());
        });
    return promise->future();
}

QFuture<bool> IDevice::tryConnectWithRetry(int retries, int delayMs)
{
    auto promise = std::make_shared<BoolPromise>(false);
    m_closedIdle = false;
    m_connectAttempts.removeIf([](const std::weak_ptr<BoolPromise>& attempt) { return attempt.expired(); });
    m_connectAttempts.append(promise);
    KktPrintingShared::whenFinished(
        kktConnect(), this, [this, promise, retries, delayMs](const KktPrintingShared::Settled<bool>& result) {
            // Given up (cancelConnection): the driver's late outcome changes nothing.
            if (promise->isFinished())
                return;
            if (!result.value) {
                m_connectAttemptDone = true;
                setReachable(false);
                result.error ? promise->fail(result.error) : promise->cancel();
                return;
            }
            if (*result.value || retries < 2) {
                m_connectAttemptDone = true;
                setReachable(*result.value);
                promise->finish(*result.value);
                return;
            }
            QTimer::singleShot(delayMs, this, [this, promise, retries, delayMs] {
                if (promise->isFinished())
                    return;
                KktPrintingShared::whenFinished(tryConnectWithRetry(retries - 1, delayMs), this,
                                                [promise](const KktPrintingShared::Settled<bool>& retried) {
                                                    promise->settleFrom(retried);
                                                });
            });
        });
    return promise->future();
}

void IDevice::cancelConnection(const ITask* task)
{
    const bool waited = connectionUnderWay();
    const QList<std::weak_ptr<BoolPromise>> attempts = std::exchange(m_connectAttempts, {});
    const auto isGiven = [task](const QueueItem& item) { return task && item.task.data() == task && !item.isService; };
    const auto isAnothers = [task](const QueueItem& item) { return !item.isService && item.task.data() != task; };
    const bool inHand = std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), isGiven);
    const bool queued = std::any_of(m_taskQueue.cbegin(), m_taskQueue.cend(), isGiven);
    // Another caller's task (a sale) in hand or waiting keeps the register
    // at work: the exchange the driver has then is never ended.
    const bool othersWait = std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), isAnothers)
                            || std::any_of(m_taskQueue.cbegin(), m_taskQueue.cend(), isAnothers);
    // Only the device's own reads (an information update, a status poll)
    // are in hand: they wait at the host for nobody once the check is given up.
    const bool ownReadsInHand = !m_inFlight.isEmpty() && !othersWait && !inHand;
    const bool update = bool(m_pendingInfoUpdate);
    // Waiting for a connection to be queued, or connected and its queueing still to come.
    const std::shared_ptr<AnswerPromise> connecting = task ? m_awaitingConnection.take(task).lock() : nullptr;
    if (connecting)
        connecting->finish(noConnectionAnswer());
    if (!waited && !inHand && !queued && !update && !connecting)
        return;
    qInfo().noquote().nospace() << "[KKT] op=cancel_connection name=" << m_row.name;
    // An information update under way ends cancelled, its reads with it:
    // given up, it is no failure to report.
    if (const std::shared_ptr<BoolPromise> given = std::exchange(m_pendingInfoUpdate, nullptr)) {
        dropQueuedServiceTasks();
        given->cancel();
    }
    // The given-up task is answered at once as without connection, queued
    // or in hand; a driver's later report of it goes to nobody.
    if (queued || inHand) {
        if (queued) {
            m_taskQueue.removeIf(isGiven);
            m_taskQueueCount = int(m_taskQueue.size());
        }
        if (const auto pending = m_pendingAnswers.find(task); pending != m_pendingAnswers.end()) {
            const QList<PendingAnswer> waiting = std::exchange(*pending, {});
            m_pendingAnswers.erase(pending);
            for (const PendingAnswer& one : waiting) {
                if (one.handler)
                    one.handler({noConnectionAnswer(), {}});
                else
                    one.promise->finish(noConnectionAnswer());
            }
        }
    }
    // The driver next, so that what it ends reports into a device that no
    // longer waits for it: its connection attempt, the check's exchange, or
    // the device's own read at the host while nobody else waits.
    if (waited || inHand || ownReadsInHand) {
        abortConnection();
        m_connectAttemptDone = true;
        setReachable(false);
    }
    for (const std::weak_ptr<BoolPromise>& attempt : attempts) {
        if (const std::shared_ptr<BoolPromise> promise = attempt.lock())
            promise->finish(false);
    }
    // Nothing left to take: the work ends (and a register reached per
    // exchange closes) once the driver has reported what it still has.
    if (m_working && m_inFlight.isEmpty())
        settleWork();
    deleteIfRetiredAndIdle();
}

bool IDevice::connectionUnderWay() const
{
    return std::any_of(m_connectAttempts.cbegin(), m_connectAttempts.cend(), [](const std::weak_ptr<BoolPromise>& attempt) {
        const std::shared_ptr<BoolPromise> promise = attempt.lock();
        return promise && !promise->isFinished();
    });
}

void IDevice::onBeginWork()
{
    if (m_constConnection || m_connected) {
        startWorking();
        return;
    }
    m_connectAttemptDone = false;
    KktPrintingShared::whenFinished(tryConnectWithRetry(2, m_retryDelayMs), this,
                                    [this](const KktPrintingShared::Settled<bool>& connected) {
                                        if (connected.value && *connected.value)
                                            startWorking();
                                        else
                                            failQueuedTasks();
                                    });
}

void IDevice::startWorking()
{
    m_working = true;
    // The queued task is taken at once, in an event of its own (after its
    // caller has the future); the work timer only waits for a busy driver.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_working)
                onWorkTimer();
        },
        Qt::QueuedConnection);
}

void IDevice::onStopWork()
{
    m_working = false;
    m_workTimer.stop();
    deleteIfRetiredAndIdle();
}

void IDevice::onWorkTimer()
{
    takeNextTask(false);
    settleWork();
}

void IDevice::settleWork()
{
    m_taskQueueCount = int(m_taskQueue.size());
    if (m_taskQueue.isEmpty())
        emit stopWork();
    else if (!m_inFlight.isEmpty())
        // The driver's report of the task it has takes the next one.
        m_workTimer.stop();
    else if (!m_workTimer.isActive())
        // The driver is busy: the timer waits for it.
        m_workTimer.start(m_workIntervalMs);
}

bool IDevice::takeNextTask(bool afterReport)
{
    if (isBusy() || !m_inFlight.isEmpty() || m_taskQueue.isEmpty())
        return false;
    // The work timer asks again while the predecessor ends its task.
    if (m_predecessor && !m_predecessor->isIdle())
        return false;
    const QueueItem item = m_taskQueue.takeFirst();
    m_taskQueueCount = int(m_taskQueue.size());
    m_inFlight.append(item);
    dispatch(item, afterReport);
    return true;
}

void IDevice::dispatch(const QueueItem& item, bool afterReport)
{
    if (!m_dispatchGate || item.isService) {
        if (afterReport)
            QMetaObject::invokeMethod(this, [this, task = item.task] { passGate(task, true, QString()); },
                                      Qt::QueuedConnection);
        else
            taskExecute(item.task);
        return;
    }
    // The gate is asked at once; the driver gets the task on this thread once
    // its future has finished, in an event of its own when the gate was asked
    // while the driver was still reporting the task before.
    const QFuture<void> gate = m_dispatchGate(item.task);
    if (gate.isFinished()) {
        if (!afterReport)
            passSettledGate(item.task, gate);
        else
            // In an event of its own, after this report's answer; gone with the device.
            QMetaObject::invokeMethod(
                this, [this, task = item.task, gate] { passSettledGate(task, gate); }, Qt::QueuedConnection);
        return;
    }
    // A gate still at work: the driver gets the task in an event of its own
    // once it has finished, so that the task never runs inside the report of
    // the task before, ahead of that report's answer.
    QFuture<void> passing = gate;
    vl::then(passing, [self = QPointer<IDevice>(this), task = item.task](const QFuture<void>& settled) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, task, settled] {
                if (self)
                    self->passSettledGate(task, settled);
            },
            Qt::QueuedConnection);
    });
}

void IDevice::passSettledGate(const QSharedPointer<ITask>& task, const QFuture<void>& gate)
{
    const KktPrintingShared::Settled<void> passed = KktPrintingShared::settle(gate);
    QString reason;
    bool held = false;
    if (passed.error) {
        try {
            std::rethrow_exception(passed.error);
        } catch (const GateHeld& waiting) {
            reason = waiting.message();
            held = true;
        } catch (const KktPrintingShared::AppException& refused) {
            reason = refused.message();
        } catch (const QException&) {
        }
    }
    passGate(task, passed.done, reason, held);
}

void IDevice::passGate(const QSharedPointer<ITask>& task, bool passed, const QString& reason, bool held)
{
    if (passed) {
        taskExecute(task);
        return;
    }
    if (held) {
        // Not a failure: the task goes to the register once the gate's owner has its answer.
        qDebug().nospace() << "[KTT] name=" << m_row.name << " type=" << (task ? task->type : -1)
                           << " held at the gate: " << reason;
        emit _taskExecuted(task, QJsonDocument(), GateHeldCode, reason);
        return;
    }
    QString text = tr("Задание не отправлено на ККТ %1: его состояние не удалось сохранить").arg(m_row.name);
    if (!reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(reason);
    emit _taskExecuted(task, QJsonDocument(), GateRefusedCode, text);
}

void IDevice::on_taskExecuted(QSharedPointer<ITask> task, QJsonDocument answerValue, int errorCode, QString error)
{
    const ITask* key = task.data();
    // Whether the register answered this exchange; the card follows.
    if (const bool silent = isSilenceCode(errorCode); silent != m_silent) {
        m_silent = silent;
        emit silentChanged();
    }
    bool isService = false;
    bool wasInFlight = false;
    for (qsizetype i = 0; i < m_inFlight.size(); ++i) {
        if (m_inFlight.at(i).task.data() == key) {
            isService = m_inFlight.at(i).isService;
            m_inFlight.removeAt(i);
            wasInFlight = true;
            break;
        }
    }

    // The driver is free again: while the queue is worked, the next queued
    // task asks its gate before this task's answer goes to its caller, so
    // that whatever the gate waits for runs beside that answer's handling.
    if (wasInFlight && m_working)
        takeNextTask(true);

    const auto pending = m_pendingAnswers.find(key);
    if (pending != m_pendingAnswers.end()) {
        const PendingAnswer waiting = pending->takeFirst();
        if (pending->isEmpty())
            m_pendingAnswers.erase(pending);
        if (waiting.handler)
            waiting.handler({answerOf(answerValue, errorCode, error), {}});
        else
            waiting.promise->finish(answerOf(answerValue, errorCode, error));
    }

    if (isService) {
        if (errorCode != 0) {
            if (m_pendingInfoUpdate)
                endInfoUpdate(false);
        } else {
            if (const auto handler = m_serviceHandlers.constFind(key); handler != m_serviceHandlers.constEnd())
                (*handler)(answerValue);
            if (m_pendingInfoUpdate) {
                if (const auto done = m_serviceTaskDone.find(key); done != m_serviceTaskDone.end())
                    done->second = true;
                const bool allDone = std::all_of(m_serviceTaskDone.begin(), m_serviceTaskDone.end(),
                                                 [](const auto& entry) { return entry.second; });
                if (allDone)
                    endInfoUpdate(true);
            }
        }
    }

    if (errorCode != 0 && errorCode != GateHeldCode)
        qDebug().nospace() << "[KTT] name=" << m_row.name << " type=" << (task ? task->type : -1)
                           << " code=" << errorCode << " msg" << error;

    // The driver ended a task it had: while the queue is worked, the next
    // queued task goes on at once (the work timer waits for a driver that is
    // still busy; an empty queue ends the work). A task queued by the answer's
    // handlers is taken here.
    if (wasInFlight && m_working) {
        takeNextTask(true);
        settleWork();
    }

    if (!m_constConnection && m_taskQueue.isEmpty() && m_inFlight.isEmpty()) {
        // A close of our own: the register still answers.
        m_closedIdle = m_connected;
        kktDisconnect();
    }
    deleteIfRetiredAndIdle();
}

void IDevice::failQueuedTasks()
{
    setReachable(false);
    const QString text = noConnectionText(m_row.name);
    bool droppedService = false;
    while (!m_taskQueue.isEmpty()) {
        const QueueItem item = m_taskQueue.takeFirst();
        m_taskQueueCount = int(m_taskQueue.size());
        if (item.isService) {
            droppedService = true;
            continue;
        }
        emit _taskExecuted(item.task, QJsonDocument(), AnswerCode::NotDelivered, text);
    }
    // The service tasks of a running information update were dropped with
    // the queue: the update ends here, so that the next hourly refresh runs.
    if (droppedService && m_pendingInfoUpdate)
        endInfoUpdate(false);
    deleteIfRetiredAndIdle();
}

void IDevice::endInfoUpdate(bool ok)
{
    const std::shared_ptr<BoolPromise> update = std::move(m_pendingInfoUpdate);
    m_pendingInfoUpdate.reset();
    update->finish(ok);
    emit changed(true);
}

void IDevice::dropQueuedServiceTasks()
{
    m_taskQueue.removeIf([](const QueueItem& item) { return item.isService; });
    m_taskQueueCount = int(m_taskQueue.size());
}

QFuture<bool> IDevice::runServiceTasks()
{
    if (m_pendingInfoUpdate)
        return QtFuture::makeReadyFuture(false);
    for (const QSharedPointer<ITask>& task : serviceTasks()) {
        m_taskQueue.append({task, true});
        m_serviceTaskDone[task.data()] = false;
    }
    m_taskQueueCount = int(m_taskQueue.size());
    m_pendingInfoUpdate = std::make_shared<BoolPromise>(false);
    const QFuture<bool> result = m_pendingInfoUpdate->future();
    if (m_connected) {
        emit beginWork();
        return result;
    }
    m_connectAttemptDone = false;
    const std::weak_ptr<BoolPromise> update = m_pendingInfoUpdate;
    KktPrintingShared::whenFinished(
        tryConnectWithRetry(2, m_retryDelayMs), this, [this, update](const KktPrintingShared::Settled<bool>& connected) {
            if (connected.value && *connected.value) {
                // The driver's connection report starts the queue; a driver
                // that reported before its future finished has started it.
                if (!m_taskQueue.isEmpty() && !m_working)
                    emit beginWork();
                return;
            }
            // No connection: the service tasks of this update are taken out
            // of the queue and the update ends, so that the next hourly
            // refresh can run. A driver that reported the failed connection
            // before its future finished has ended the update already
            // (setKktConnected(false)); its tasks are still queued and go
            // too, else nothing ever works them and the device never becomes
            // idle: a replacement for the same register (an edit of its
            // address) would wait for it for ever. A newer update that
            // started since keeps its own.
            const std::shared_ptr<BoolPromise> current = update.lock();
            if (current == m_pendingInfoUpdate) {
                dropQueuedServiceTasks();
                if (current)
                    endInfoUpdate(false);
            }
            deleteIfRetiredAndIdle();
        });
    return result;
}

void IDevice::setReachable(bool value)
{
    if (m_reachable == value)
        return;
    const bool before = isReachable();
    m_reachable = value;
    if (isReachable() != before)
        emit kktConnectedChanged();
}

void IDevice::setKktConnected(bool value)
{
    if (value) {
        m_reachable = true;
        m_closedIdle = false;
        if (m_connected)
            return;
        m_connected = true;
        if (!m_taskQueue.isEmpty())
            emit beginWork();
        emit kktConnectedChanged();
        return;
    }
    // A refused connection that is tried again leaves the update to the
    // attempt's outcome (runServiceTasks): it fails only once no attempt is
    // left, and a manager's "Отмена" meanwhile ends it cancelled.
    if (m_pendingInfoUpdate && !connectionUnderWay())
        endInfoUpdate(false);
    // The link lost, or a connection refused: the register does not answer;
    // a close of the device's own leaves it answering.
    if (!m_closedIdle)
        m_reachable = false;
    if (!m_connected)
        return;
    m_connected = false;
    emit kktConnectedChanged();
}

bool IDevice::hasPendingTasks() const
{
    const bool callersWait = std::any_of(m_taskQueue.cbegin(), m_taskQueue.cend(),
                                         [](const QueueItem& item) { return !item.isService; });
    return callersWait && (m_connected || !m_connectAttemptDone);
}

bool IDevice::isIdle() const
{
    return m_taskQueue.isEmpty() && m_inFlight.isEmpty() && !isBusy();
}

void IDevice::retire()
{
    m_retired = true;
    m_serviceTimer.stop();
    deleteIfRetiredAndIdle();
}

void IDevice::deleteIfRetiredAndIdle()
{
    if (!m_retired)
        return;
    if (isIdle())
        deleteLater();
    else if (m_taskQueue.isEmpty() && m_inFlight.isEmpty())
        // Only the driver's busy mark is left: it clears it as it ends the task.
        QTimer::singleShot(m_workIntervalMs, this, &IDevice::deleteIfRetiredAndIdle);
}

void IDevice::setShiftStateName(const QString& name)
{
    if (m_info.shiftStateName == name)
        return;
    m_info.shiftStateName = name;
    emit changed(false);
}

} // namespace Kkt
