#pragma once

#include "devices/shared/continuation.h"
#include "devices/shared/settled.h"

#include <QFuture>
#include <QObject>

#include <utility>

namespace KktPrintingShared {

// Calls handler(Settled<T>) on the context object's thread once the future
// has finished. Nothing is called when the context is destroyed first; the
// handler is then destroyed with what it holds (promises finish themselves,
// see SurePromise).
template <typename T, typename F>
void whenFinished(const QFuture<T>& future, QObject* context, F&& handler)
{
    vl::onFinished(
        future, context, [handler = std::forward<F>(handler)](QFuture<T> done) mutable { handler(settle(done)); });
}

} // namespace KktPrintingShared
