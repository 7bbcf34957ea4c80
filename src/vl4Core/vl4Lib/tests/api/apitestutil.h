#pragma once

#include "eventwait.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <functional>
#include <optional>

namespace apitest {

using testwait::SignalCounter;
using testwait::waitFinished;
using testwait::waitUntil;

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
