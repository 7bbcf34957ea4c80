#pragma once

#include "devices/shared/continuation.h"

#include <QFuture>
#include <QObject>

#include <utility>

// Calls `handler(future)` on the context's thread once the future has
// finished (with a result, a failure or cancelled), unless the context is gone
// by then. A watcher owned by the context instead of a continuation with a
// context object: Qt 6.4 asserts when such a continuation's context is
// destroyed before the future finishes, which happens to every object of the
// local sync that goes while the pool still reads or writes for it.
template <class T, class Handler>
void whenFinished(QObject* context, const QFuture<T>& future, Handler handler)
{
    vl::onFinished(future, context, std::move(handler));
}
