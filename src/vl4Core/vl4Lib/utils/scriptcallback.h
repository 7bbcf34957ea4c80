#pragma once

#include <QJSValue>
#include <QList>

namespace vl {

// Calls a screen's callback with the arguments (nothing when it is not a
// function). GUI thread only: a script function belongs to its engine's thread.
inline void callBack(QJSValue callback, const QList<QJSValue>& arguments = {})
{
    if (callback.isCallable())
        callback.call(arguments);
}

} // namespace vl
