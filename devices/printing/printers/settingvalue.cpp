/*
 * Reads an integer setting through QVariant, so 4000 and "4000" give the same number; a missing,
 * null or unconvertible value gives the fallback.
 */
#include "devices/printing/printers/settingvalue.h"

#include <QVariant>

namespace Printing {

int SettingValue::integer(const QJsonObject& settings, const char* key, int fallback)
{
    const QJsonValue value = settings.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    bool ok = false;
    const int number = value.toVariant().toInt(&ok);
    return ok ? number : fallback;
}

} // namespace Printing
