#pragma once

#include <QJsonObject>

namespace Printing {

// Reads a printer setting that may be stored as a JSON number or as digits
// in a text.
class SettingValue
{
public:
    static int integer(const QJsonObject& settings, const char* key, int fallback);
};

} // namespace Printing
