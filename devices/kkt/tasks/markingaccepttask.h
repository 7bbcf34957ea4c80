#pragma once

#include "devices/kkt/tasks/itask.h"

#include <QByteArray>
#include <QList>

namespace Kkt {

// Has the register validate and accept each marking code of the list (Base64
// texts) in turn, for items of the given estimated status: the answer is the
// last acceptance's. An empty list is answered as an error.
class MarkingAcceptTask : public ITask
{
public:
    MarkingAcceptTask(const QList<QByteArray>& markingCodes, int estimatedStatus)
        : ITask(MarkingAccept, false), codes(markingCodes), itemEstimatedStatus(estimatedStatus)
    {
    }
    QString name() const override { return QStringLiteral("MarkingAccept"); }

    QList<QByteArray> codes;
    int itemEstimatedStatus = 0;
};

} // namespace Kkt
