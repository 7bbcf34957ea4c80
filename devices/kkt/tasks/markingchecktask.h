#pragma once

#include "devices/kkt/tasks/itask.h"

#include <QByteArray>

namespace Kkt {

// Has the register validate one marking code (Base64 text) for an item of the
// given estimated status, then decline it: the answer is the validation's.
class MarkingCheckTask : public ITask
{
public:
    MarkingCheckTask(const QByteArray& markingCode, int estimatedStatus)
        : ITask(MarkingCheck, false), code(markingCode), itemEstimatedStatus(estimatedStatus)
    {
    }
    QString name() const override { return QStringLiteral("MarkingCheck"); }

    QByteArray code;
    int itemEstimatedStatus = 0;
};

} // namespace Kkt
