#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <QMetaObject>
#include <QObject>

// How the tests wait on the GUI thread: the event loop turns until the
// outcome is there, with a time-out that is only a safety net.
namespace testwait {

// Counts the emissions of one signal while it lives.
class SignalCounter
{
public:
    template <typename Sender, typename Signal>
    SignalCounter(const Sender* sender, Signal signal)
        : m_connection(QObject::connect(sender, signal, [this] { ++m_count; }))
    {
    }
    ~SignalCounter() { QObject::disconnect(m_connection); }
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;

    int count() const { return m_count; }
    void clear() { m_count = 0; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

// Runs the event loop until the condition holds or the time is up.
template <class Condition>
bool waitUntil(Condition condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

template <typename T>
bool waitFinished(const QFuture<T>& future, int timeoutMs = 30000)
{
    return waitUntil([&] { return future.isFinished(); }, timeoutMs);
}

} // namespace testwait
