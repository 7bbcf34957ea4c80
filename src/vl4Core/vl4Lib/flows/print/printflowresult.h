#pragma once

#include "devices/shared/appexception.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "utils/logmessage.h"

#include <QFuture>
#include <QJSValue>
#include <QList>

// The ending every print flow shares: success is the empty result list; a
// failure of the application family, or of the device library family (a
// document that cannot be built, a printer's failure), is logged once under
// the flow's tag (the message and description quoted) and becomes
// [message, description].
namespace PrintFlowResult {

template <class E>
QList<QJSValue> failure(const char* tag, int level, const char* file, const E& error)
{
    logMessage(vl::logText(tag, error.message(), " desc=", error.description()), file, "operator()", __LINE__, level);
    return {QJSValue(error.message()), QJSValue(error.description())};
}

// Ends the chain: the empty list on success, the failure pair otherwise.
inline QFuture<QList<QJSValue>> finish(QFuture<void> chain, const char* tag, int level, const char* file)
{
    return vl::onFailed(vl::onFailed(vl::then(chain, [] { return QList<QJSValue>(); }),
                            [tag, level, file](const AppException& error) { return failure(tag, level, file, error); }),
        [tag, level, file](const KktPrintingShared::AppException& error) { return failure(tag, level, file, error); });
}

} // namespace PrintFlowResult
