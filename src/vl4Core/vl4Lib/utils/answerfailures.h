#pragma once

#include "devices/shared/appexception.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace vl {

// The failure ending of a screen action: an exception of the application
// family or of the device library family is logged at level 2 as `head`
// followed by the quoted message, " desc=" and the quoted description (from
// `file`), and handed to `answer` on the GUI thread. Other exceptions pass
// through.
inline QFuture<void> answerFailures(QFuture<void> future, const char* head, const char* file,
                                    std::function<void(const QString& message, const QString& description)> answer)
{
    const auto handle = [head, file, answer](const QString& message, const QString& description) {
        logMessage(logText(head, message, " desc=", description), file, "operator()", __LINE__, 2);
        answer(message, description);
    };
    QObject* context = guiContext();
    return vl::onFailed(vl::onFailed(future, context,
                            [handle](const AppException& error) { handle(error.message(), error.description()); }),
        context,
        [handle](const KktPrintingShared::AppException& error) { handle(error.message(), error.description()); });
}

} // namespace vl
