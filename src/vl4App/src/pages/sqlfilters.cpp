/*
 * Prepares department ids and the matching placeholder text for statements with a variable number
 * of bound values.
 */
#include "pages/sqlfilters.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace SqlFilters {

QList<int> departmentIds(const QJsonArray& departments)
{
    QList<int> ids;
    ids.reserve(departments.size());
    for (const QJsonValue& entry : departments) {
        int id = 0;
        if (entry.isDouble()) {
            const double value = entry.toDouble();
            // The range is checked before the cast, because converting an out-of-range double to
            // int is undefined. 7.0 gives 7, while 7.5 stays 0.
            if (std::isfinite(value) && value == std::floor(value)
                && value >= double(std::numeric_limits<int>::min())
                && value <= double(std::numeric_limits<int>::max()))
                id = int(value);
        }
        // Appended even when 0, so the list is as long as the array.
        ids.append(id);
    }
    return ids;
}

QString placeholders(qsizetype count)
{
    QString text;
    // Three values need five characters, "?,?,?", and six are reserved.
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QLatin1Char('?');
    }
    return text;
}

void appendIds(QVariantList& values, const QList<int>& ids)
{
    for (int id : ids)
        values.append(id);
}

} // namespace SqlFilters
