/*
 * Reads a document number from JSON, given as number or text.
 */
#include "devices/kkt/documentmarks.h"

#include <cmath>

namespace Kkt {

qint64 DocumentMarks::positive(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The upper bound keeps the cast within qint64; 12.5 gives -1.
        return number >= 1 && number < 9e18 && number == std::floor(number) ? qint64(number) : -1;
    }
    bool ok = false;
    const qint64 digits = value.toString().trimmed().toLongLong(&ok);
    return ok && digits >= 1 ? digits : -1;
}

} // namespace Kkt
