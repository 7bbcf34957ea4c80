#pragma once

#include "devices/kkt/tasks/itask.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

namespace Kkt {

// The tasks of the fiscal register service as JSON, so that a queued task
// survives a restart of the program: shift opening and closing, cash in and
// out, X report, clock setting, receipts and custom tasks. Print and drawer
// tasks are not kept (a printed page or an opened drawer is not replayed
// after a restart).
//
// decode() checks every field's kind and range and builds nothing from a
// form it does not know: a stored form is never trusted blindly.
class TaskCodec
{
public:
    // Whether tasks of the task's kind are kept.
    static bool isKept(const ITask& task);
    // The task's form as compact JSON text (the text QJsonDocument writes for
    // it), written straight from the task; empty for a task that is not kept.
    static QByteArray formText(const ITask& task);
    // The task's form; an empty object for a task that is not kept.
    static QJsonObject encode(const ITask& task);
    // The task of a form, or null with the reason in *error.
    static QSharedPointer<ITask> decode(const QJsonObject& form, QString* error);
};

} // namespace Kkt
