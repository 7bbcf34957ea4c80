#pragma once

#include "devices/kkt/tasks/itask.h"

#include <QJsonObject>

namespace Kkt {

// A request written in the register driver's own vocabulary, executed as it
// is (the drivers' service polls, tasks read from a file or repeated).
class CustomTask : public ITask
{
public:
    CustomTask(const QString& name, const QJsonObject& taskBody)
        : ITask(Custom, false), customName(name), body(taskBody)
    {
    }

    QString name() const override { return customName.isEmpty() ? QStringLiteral("Custom") : customName; }

    QString customName;
    QJsonObject body;
};

} // namespace Kkt
