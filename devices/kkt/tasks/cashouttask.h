#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Registers a cash withdrawal of `sum` hundredths.
class CashOutTask : public ITask
{
public:
    CashOutTask(int amount, const QString& operatorName, const QString& operatorVatin)
        : ITask(CashOut, true, operatorName, operatorVatin), sum(amount)
    {
    }
    QString name() const override { return QStringLiteral("CashOut"); }

    int sum = 0;
};

} // namespace Kkt
