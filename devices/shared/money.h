#pragma once

namespace KktPrintingShared {

// Hundredths of the currency unit as units: the double nearest to the decimal
// amount, so its shortest text is exact (19990 gives 199.9, every int exactly).
double centsToMoney(int cents);

// Rounds to hundredths, halves away from zero.
double roundMoney(double amount);

} // namespace KktPrintingShared
