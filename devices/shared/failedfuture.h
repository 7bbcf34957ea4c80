#pragma once

#include <QException>
#include <QFuture>
#include <QFutureInterface>

namespace KktPrintingShared {

// A finished future that holds the exception instead of a result (Qt 6.4 has
// no QtFuture::makeExceptionalFuture).
template <typename T>
QFuture<T> failedFuture(const QException& exception)
{
    QFutureInterface<T> interface;
    interface.reportStarted();
    interface.reportException(exception);
    interface.reportFinished();
    return interface.future();
}

} // namespace KktPrintingShared
