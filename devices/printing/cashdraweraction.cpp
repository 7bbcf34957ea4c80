/*
 * Recognises the cash drawer action by one exact, case-sensitive string match.
 */
#include "devices/printing/iprintfactory.h"

namespace Printing {

bool isCashdrawerAction(const QString& action)
{
    return action == QLatin1String("cashdrawer");
}

} // namespace Printing
