#pragma once

#include "devices/shared/settled.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace KktPrintingShared {

// Calls handler(Settled<T>) on the context object's thread once the future
// has finished. Nothing is called when the context is destroyed first; the
// handler is then destroyed with what it holds (promises finish themselves,
// see SurePromise). Call it on the context's thread.
template <typename T, typename F>
void whenFinished(const QFuture<T>& future, QObject* context, F&& handler)
{
    auto* watcher = new QFutureWatcher<T>(context);
    // A watcher set on a future that finishes meanwhile may report the end
    // twice (Qt 6.4): the handler runs for the first report only.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, handler = std::forward<F>(handler), done = false]() mutable {
                         if (std::exchange(done, true))
                             return;
                         watcher->deleteLater();
                         handler(settle(watcher->future()));
                     });
    watcher->setFuture(future);
}

} // namespace KktPrintingShared
