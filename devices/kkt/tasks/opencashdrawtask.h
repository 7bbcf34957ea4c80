#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Opens the cash drawer attached to the register.
class OpenCashDrawTask : public ITask
{
public:
    OpenCashDrawTask() : ITask(OpenCashDraw, true) {}
    QString name() const override { return QStringLiteral("OpenCashDraw"); }
};

} // namespace Kkt
