#pragma once

#include <QString>

namespace Printing {

// A quantity in its shortest decimal form (2 gives "2", 0.5 "0.5", and a
// sum such as 0.5 + 0.7 "1.2", never a binary remainder).
QString quantityText(double quantity);

// A quantity in thousandths, the exact unit in which printed documents add
// quantities up (three decimals are all a quantity carries).
qint64 thousandths(double quantity);

} // namespace Printing
