#include "devices/shared/money.h"

#include <QString>

#include <cmath>

namespace KktPrintingShared {

double centsToMoney(int cents)
{
    const float units = float(cents) / 100.0f;
    return QString::number(double(units), 'f', 2).toDouble();
}

double roundMoney(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

} // namespace KktPrintingShared
