#pragma once

#include "devices/kkt/tasks/tasktype.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

namespace Kkt {

// One operation for a fiscal register, always held by QSharedPointer and
// compared by object identity. A task is a value carrier: it is not changed
// after it has been queued, and the drivers read its public fields.
class ITask
{
public:
    virtual ~ITask() = default;
    // The class name without "Task"; reported as the task name of an execution.
    virtual QString name() const = 0;

    QString operatorName;
    QString operatorVatin;
    int type = Custom;
    // The driver announces the execution (taskStartExecute/taskEndExecute)
    // for the task journal.
    bool journaled = false;

protected:
    ITask(int taskType, bool isJournaled, const QString& name = {}, const QString& vatin = {})
        : operatorName(name), operatorVatin(vatin), type(taskType), journaled(isJournaled)
    {
    }
};

} // namespace Kkt

Q_DECLARE_METATYPE(QSharedPointer<Kkt::ITask>)
