#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Prints an X report, signed by the operator.
class XReportTask : public ITask
{
public:
    XReportTask(const QString& operatorName, const QString& operatorVatin)
        : ITask(XReport, true, operatorName, operatorVatin)
    {
    }
    QString name() const override { return QStringLiteral("XReport"); }
};

} // namespace Kkt
