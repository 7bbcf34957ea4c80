#pragma once

#include "devices/kkt/tasks/itask.h"

namespace Kkt {

// Registers a cash deposit of `sum` hundredths.
class CashInTask : public ITask
{
public:
    CashInTask(int amount, const QString& operatorName, const QString& operatorVatin)
        : ITask(CashIn, true, operatorName, operatorVatin), sum(amount)
    {
    }
    QString name() const override { return QStringLiteral("CashIn"); }

    int sum = 0;
};

} // namespace Kkt
