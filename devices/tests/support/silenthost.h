#pragma once

#include "eventloop.h"
#include "tcpsockets.h"

#include "devices/kkt/idevice.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "rvk10/tests/loopback_listener.h"

#include <gtest/gtest.h>

#include <QFutureWatcher>
#include <QMetaObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

// A register's address on 127.0.0.1 at which nothing ever answers: a host
// that takes every connection and never says a word (Silent), or one whose
// queue is full, so that a connection to it is never taken (NeverAccepts;
// the system keeps sending the connection's first packet).
class SilentHost
{
public:
    enum Kind { Silent, NeverAccepts };

    explicit SilentHost(Kind kind) : m_kind(kind)
    {
        if (kind == Silent) {
            QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
                while (QTcpSocket* taken = m_server.nextPendingConnection())
                    m_taken.append(taken);
            });
            m_server.listen(QHostAddress::LocalHost);
            m_port = m_server.serverPort();
            return;
        }
        // A queue of no length holds one connection: the filler's.
        m_full = std::make_unique<LoopbackListener>(0);
        m_port = quint16(m_full->port());
        m_filler.connectToHost(QHostAddress::LocalHost, m_port);
        // The filler is connected on its side before the listener has queued
        // it: on a busy machine the caller's first packet can reach the
        // listener first and be taken in the filler's place. The host is
        // ready once the system's table shows the filler in its queue.
        if (!m_filler.waitForConnected(10000) || !waitUntil([this] { return fillerQueued(); }, 10000))
            m_port = 0;
    }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

    Kind kind() const { return m_kind; }
    quint16 port() const { return m_port; }
    // Connections the host took (Silent) and those the caller has closed since.
    int taken() const { return int(m_taken.size()); }
    bool allTakenClosed() const
    {
        for (const QTcpSocket* taken : m_taken) {
            if (taken->state() == QAbstractSocket::ConnectedState)
                return false;
        }
        return true;
    }
    // A connection to the host is still being made (its first packet sent,
    // no answer), as the system's table of connections tells.
    bool connectionUnderWay() const
    {
        return anyTcpSocket(1u << TcpSynSent, [this](const TcpSocketEntry& entry) { return entry.remotePort == m_port; });
    }
    // The caller is at the host: it took a connection, or one is under way.
    bool reached() const { return m_kind == Silent ? taken() > 0 : connectionUnderWay(); }
    // Nothing of the caller's is left at the host.
    bool released() const { return !connectionUnderWay() && (m_kind == NeverAccepts || allTakenClosed()); }

private:
    // The listener has a connection in its queue.
    bool fillerQueued() const
    {
        return anyTcpSocket(1u << TcpListen, [this](const TcpSocketEntry& entry) {
            return entry.localPort == m_port && entry.receiveQueue > 0;
        });
    }

    Kind m_kind;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_taken;
    std::unique_ptr<LoopbackListener> m_full;
    QTcpSocket m_filler;
    quint16 m_port = 0;
};

// Checks of two registers of one family at hosts that never answer, each
// with an X report (the first task a register gets): the first is left
// alone, the second is given up ("Отмена") once it is at its host, while the
// first still waits there.
struct SilentChecks
{
    bool reached = false;         // both registers got to their hosts
    bool answered = false;        // both checks were answered
    bool cancelledFirst = false;  // the given-up check was answered before the other
    Kkt::IDevice::PromiseAnswer leftAlone;
    Kkt::IDevice::PromiseAnswer cancelled;
    bool released = false;        // nothing of the given-up register is left at its host
};

inline SilentChecks checksAtSilentHosts(SilentHost::Kind kind,
                                        const std::function<std::unique_ptr<Kkt::IDevice>(quint16 port)>& make,
                                        int safetyMs = 90000)
{
    SilentChecks checks;
    SilentHost leftHost(kind);
    SilentHost cancelledHost(kind);
    if (leftHost.port() == 0 || cancelledHost.port() == 0)
        return checks;
    const std::unique_ptr<Kkt::IDevice> left = make(leftHost.port());
    const std::unique_ptr<Kkt::IDevice> cancelled = make(cancelledHost.port());
    QStringList order;
    const auto check = [&order](Kkt::IDevice& device, const QString& name, const QSharedPointer<Kkt::ITask>& task) {
        auto* watcher = new QFutureWatcher<Kkt::IDevice::PromiseAnswer>(&device);
        QObject::connect(watcher, &QFutureWatcherBase::finished, &device, [&order, name] { order << name; });
        watcher->setFuture(device.addTask(task, false));
        return watcher;
    };
    const auto xReport = [] { return QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванова Анна"), QString()); };
    const QSharedPointer<Kkt::ITask> given = xReport();
    const auto* leftAnswer = check(*left, QStringLiteral("left alone"), xReport());
    checks.reached = waitUntil([&] { return leftHost.reached() || !order.isEmpty(); }, safetyMs) && order.isEmpty();
    const auto* cancelledAnswer = check(*cancelled, QStringLiteral("cancelled"), given);
    checks.reached = waitUntil([&] { return cancelledHost.reached() || !order.isEmpty(); }, safetyMs) && order.isEmpty()
                     && checks.reached;
    cancelled->cancelConnection(given.data());
    checks.answered = waitUntil([&] { return order.size() == 2; }, safetyMs);
    checks.cancelledFirst = !order.isEmpty() && order.first() == QLatin1String("cancelled");
    // A failed connection may end the task's future with the driver's
    // exception (a request's time-out) instead of an answer.
    const auto answerOf = [](const QFuture<Kkt::IDevice::PromiseAnswer>& future) {
        try {
            if (future.resultCount() > 0)
                return future.result();
        } catch (const std::exception& failure) {
            return Kkt::IDevice::PromiseAnswer{{}, {}, -100, QString::fromUtf8(failure.what())};
        }
        return Kkt::IDevice::PromiseAnswer{{}, {}, -100, QStringLiteral("no answer")};
    };
    if (checks.answered) {
        checks.leftAlone = answerOf(leftAnswer->future());
        checks.cancelled = answerOf(cancelledAnswer->future());
    }
    checks.released = waitUntil([&] { return cancelledHost.released(); }, safetyMs);
    return checks;
}

// The checks at both kinds of silent host: each left alone ends by itself,
// with an error; each given up is answered first, with an error, and lets
// go of its host.
inline void expectSilentChecksEnd(const std::function<std::unique_ptr<Kkt::IDevice>(quint16 port)>& make)
{
    for (const SilentHost::Kind kind : {SilentHost::Silent, SilentHost::NeverAccepts}) {
        SCOPED_TRACE(kind == SilentHost::Silent ? "a host that takes the connection" : "a host that never takes it");
        const SilentChecks checks = checksAtSilentHosts(kind, make);
        EXPECT_TRUE(checks.reached);
        ASSERT_TRUE(checks.answered);
        EXPECT_TRUE(checks.cancelledFirst);
        EXPECT_NE(checks.leftAlone.errorCode, 0);
        EXPECT_NE(checks.cancelled.errorCode, 0);
        EXPECT_TRUE(checks.released);
    }
}

// Where a check of a register at a host that takes the connection and never
// answers stands when it is given up, beside the register's own information
// update: the first connection attempt has failed and the next is due or
// under way (Retrying); the connection made, the update's read waits at the
// host and the check's task is queued behind it (BehindUpdate); or the
// check's task is the exchange the driver has in hand (InHand, no update).
enum class CheckPhase { Retrying, BehindUpdate, InHand };

inline const char* phaseName(CheckPhase phase)
{
    switch (phase) {
    case CheckPhase::Retrying:
        return "the first connection attempt failed, the next one due";
    case CheckPhase::BehindUpdate:
        return "behind the register's information update";
    case CheckPhase::InHand:
        return "the check's task in hand";
    }
    return "";
}

struct PhaseCheck
{
    bool reached = false;         // the register got to the phase
    bool answered = false;        // the check was answered at once, before the host or a timer did anything
    Kkt::IDevice::PromiseAnswer answer;
    bool updateCancelled = false; // the information update ended cancelled, never as a failure
    bool released = false;        // nothing of the register is left at its host
    int connectionsAfter = 0;     // connections made to the host after the cancel
};

// A check in the phase, given up there; what followed is taken once the
// register is idle again.
inline PhaseCheck checkGivenUpIn(CheckPhase phase, const std::function<std::unique_ptr<Kkt::IDevice>(quint16 port)>& make,
                                 int safetyMs = 90000)
{
    PhaseCheck result;
    SilentHost host(SilentHost::Silent);
    if (host.port() == 0)
        return result;
    const std::unique_ptr<Kkt::IDevice> device = make(host.port());
    QFuture<bool> update;
    const auto check = QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванова Анна"), QString());
    QFuture<Kkt::IDevice::PromiseAnswer> answer;
    if (phase == CheckPhase::Retrying) {
        int failures = 0;
        QObject::connect(device.get(), &Kkt::IDevice::error, device.get(), [&failures] { ++failures; });
        update = device->runServiceTasks();
        answer = device->addTask(check, false);
        // The host has seen the first attempt come and go, and the register
        // has told of its failure.
        result.reached = waitUntil([&] {
            return answer.isFinished() || (host.taken() > 0 && host.allTakenClosed() && failures > 0);
        }, safetyMs)
                         && !answer.isFinished() && !device->connectAttemptDone();
    } else if (phase == CheckPhase::BehindUpdate) {
        update = device->runServiceTasks();
        result.reached = waitUntil([&] { return device->connectAttemptDone() && host.taken() > 0 && !device->isIdle(); },
                                   safetyMs)
                         && device->isInfoUpdateRunning();
        answer = device->addTask(check, false);
        result.reached = result.reached && !answer.isFinished() && device->taskQueueCount() > 0;
    } else {
        answer = device->addTask(check, false);
        // Connected, nothing queued: the check is with the driver.
        result.reached = waitUntil([&] {
            return answer.isFinished()
                   || (device->connectAttemptDone() && host.taken() > 0 && device->taskQueueCount() == 0
                       && !device->isIdle());
        }, safetyMs) && !answer.isFinished();
    }
    if (!result.reached)
        return result;
    const int takenBefore = host.taken();
    device->cancelConnection(check.data());
    // At once: by the events already posted, none from the host or a timer.
    for (int round = 0; round < 10 && !answer.isFinished(); ++round)
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    result.answered = answer.isFinished() && answer.resultCount() > 0;
    if (result.answered)
        result.answer = answer.result();
    if (phase != CheckPhase::InHand) {
        waitUntil([&] { return update.isFinished(); }, safetyMs);
        result.updateCancelled = update.isCanceled();
    } else {
        result.updateCancelled = true;
    }
    result.released = waitUntil([&] { return device->isIdle() && host.released(); }, safetyMs);
    // Whatever the driver still had to report has come in by now.
    waitUntil([&] { return device->isIdle() && !device->isInfoUpdateRunning(); }, safetyMs);
    QCoreApplication::processEvents();
    result.connectionsAfter = host.taken() - takenBefore;
    return result;
}

// A check given up in each of the phases is answered at once as without
// connection, its register's own update ends cancelled, the register lets go
// of its host and makes no further connection for it.
inline void expectChecksGivenUpIn(const QList<CheckPhase>& phases,
                                  const std::function<std::unique_ptr<Kkt::IDevice>(quint16 port)>& make)
{
    for (const CheckPhase phase : phases) {
        SCOPED_TRACE(phaseName(phase));
        const PhaseCheck check = checkGivenUpIn(phase, make);
        ASSERT_TRUE(check.reached);
        ASSERT_TRUE(check.answered) << "the check is not answered when it is given up";
        EXPECT_EQ(check.answer.errorCode, -3) << check.answer.error.toStdString();
        EXPECT_TRUE(check.updateCancelled) << "the given-up update ends as a failure";
        EXPECT_TRUE(check.released);
        EXPECT_EQ(check.connectionsAfter, 0);
    }
}
