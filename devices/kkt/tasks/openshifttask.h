#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Opens the fiscal shift, signed by the operator.
class OpenShiftTask : public ITask
{
public:
    OpenShiftTask(const QString& operatorName, const QString& operatorVatin)
        : ITask(OpenShift, true, operatorName, operatorVatin)
    {
    }
    QString name() const override { return QStringLiteral("OpenShift"); }
};

} // namespace Kkt
