#pragma once

#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <functional>
#include <optional>

namespace apitest {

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
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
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

// The exception of type E the finished future carries, if any.
template <typename E, typename T>
std::optional<E> failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Sends every request of the cloud client through the loopback server at the
// port as its HTTP proxy: no name is ever looked up and nothing leaves the host.
inline void routeThrough(quint16 port)
{
    sharedNetworkAccessManager()->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
}

// Between tests the proxy points at a closed loopback port, so that a stray
// request fails at once instead of looking a name up.
inline void stopRouting()
{
    sharedNetworkAccessManager()->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    sharedNetworkAccessManager()->clearConnectionCache();
}

} // namespace apitest
