#pragma once

#include "devices/kkt/tasks/itask.h"

#include <QJsonObject>

namespace Kkt {

// Turns a task into a register family's JSON task (the first maker's
// converter is one); lineWidthPx is the receipt line width in pixels used
// for printed pictures. A task without a conversion gives an empty object.
class ITaskJsonBuilder
{
public:
    virtual ~ITaskJsonBuilder() = default;
    virtual QJsonObject build(const QSharedPointer<ITask>& task, int lineWidthPx) const = 0;
};

} // namespace Kkt
