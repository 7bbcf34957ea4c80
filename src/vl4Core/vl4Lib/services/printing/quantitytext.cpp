/*
 * Formats quantities with up to 12 significant digits and rounds them to whole thousandths.
 */
#include "services/printing/quantitytext.h"

#include <cmath>

namespace Printing {

QString quantityText(double quantity)
{
    return QString::number(quantity, 'g', 12);
}

double thousandths(double quantity)
{
    return std::round(quantity * 1000.0);
}

} // namespace Printing
