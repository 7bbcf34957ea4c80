#pragma once

#include "exceptions/appexception.h"

#include <QFuture>

// Waits on a pool thread for a future and hands back its value; a future that
// ended cancelled (the client went away) fails like any other request.
namespace SyncAwait {

template <class T>
T await(QFuture<T> future)
{
    future.waitForFinished();
    if (future.isCanceled())
        throw AppException();
    return future.result();
}

inline void await(QFuture<void> future)
{
    future.waitForFinished();
    if (future.isCanceled())
        throw AppException();
}

} // namespace SyncAwait
