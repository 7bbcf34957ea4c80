#include "devices/shared/money.h"

#include <QString>

#include <cmath>

namespace KktPrintingShared {

double centsToMoney(int cents)
{
    // The double nearest to the decimal amount: its shortest text (what JSON
    // writes) is the amount with at most two decimals, exact for every int.
    return double(cents) / 100.0;
}

double roundMoney(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

} // namespace KktPrintingShared
