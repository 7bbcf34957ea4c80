#pragma once

#include <QString>

namespace Printing {

// A quantity in its shortest decimal form (2 gives "2", 0.5 "0.5", and a
// sum such as 0.5 + 0.7 "1.2", never a binary remainder).
QString quantityText(double quantity);

// A quantity in whole thousandths, the exact unit in which printed documents
// add quantities up (three decimals are all a quantity carries). Held in a
// double: sums of whole thousandths are exact up to 2^53 (some nine trillion
// units), and an absurd quantity beyond stays the large number it is
// instead of wrapping an integer.
double thousandths(double quantity);

} // namespace Printing
