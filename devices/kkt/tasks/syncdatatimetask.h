#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Sets the register clock to the terminal's time at the moment the driver
// builds the request.
class SyncDataTimeTask : public ITask
{
public:
    SyncDataTimeTask() : ITask(SyncDataTime, true) {}
    QString name() const override { return QStringLiteral("SyncDataTime"); }
};

} // namespace Kkt
