#pragma once

namespace KktPrintingShared {

// Hundredths of the currency unit as units, through a single-precision
// quotient written with two decimals and read back (exact up to 131072.00).
double centsToMoney(int cents);

// Rounds to hundredths, halves away from zero.
double roundMoney(double amount);

} // namespace KktPrintingShared
