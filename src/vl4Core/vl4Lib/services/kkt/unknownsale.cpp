/*
 * Tells from a journal row's task name, completion flag and error code whether a sale's outcome is
 * unknown.
 */
#include "services/kkt/unknownsale.h"

#include "devices/kkt/answercodes.h"

namespace Kkt {

const QStringList& UnknownSale::taskNames()
{
    static const QStringList names{QStringLiteral("Sell"), QStringLiteral("SellReturn"), QStringLiteral("Buy"),
                                   QStringLiteral("BuyReturn")};
    return names;
}

bool UnknownSale::is(const QString& taskName, bool completed, int errorCode)
{
    // Names must match exactly, case included, so an empty name is never a sale.
    return !completed && (errorCode == AnswerCode::NoAnswer || errorCode == AnswerCode::OutcomeUnknown)
           && taskNames().contains(taskName);
}

} // namespace Kkt
