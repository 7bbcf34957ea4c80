#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Closes the fiscal shift, signed by the operator.
class CloseShiftTask : public ITask
{
public:
    CloseShiftTask(const QString& operatorName, const QString& operatorVatin)
        : ITask(CloseShift, true, operatorName, operatorVatin)
    {
    }
    QString name() const override { return QStringLiteral("CloseShift"); }
};

} // namespace Kkt
