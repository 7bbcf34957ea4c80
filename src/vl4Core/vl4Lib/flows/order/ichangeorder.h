#pragma once

#include "flows/flowframe.h"

#include <QString>
#include <QStringList>

// Base of the flows that bring a new order into being; gives the number of
// the next order by the point's numbering mode (PointConfig::
// TypeNumberingOrders): orders of the current general shift or of the whole
// point, with or without deleted orders, and in the two loop modes numbers
// that start again at 1 after 100.
class IChangeOrder : public FlowFrame
{
public:
    // The next number, read inside the calling flow's transaction (so two
    // flows never hand out the same number). A failed query throws DBException.
    QString nextOrderNumber() const;

    // The number that follows the newest numbered orders (all created in the
    // same second, so equally new): the digits of the one whose successor is
    // not among them, plus 1; "1" when there is none, when the digits do not
    // fit 32 bits, or in a loop mode after 100 or more.
    static QString numberAfter(const QStringList& newestNumbers, bool loop);
    // The digits of a number as an integer: 0 for none or too many.
    static int numberValue(const QString& number);

protected:
    IChangeOrder(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                 const FlowLogSite& log);
};
