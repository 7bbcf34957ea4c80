/*
 * Resolves column names to result positions once, in the constructor, so that the typed getters
 * can read each row by index. Callers pass the position of a name in their list, not the column
 * number of the result.
 */
#include "pages/resultcolumns.h"

#include <QSqlRecord>
#include <QVariant>

ResultColumns::ResultColumns(const QSqlQuery& query, const QStringList& names)
{
    const QSqlRecord record = query.record();
    m_index.reserve(names.size());
    for (const QString& name : names) {
        int found = -1;
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i) == name) {
                found = i;
                break;
            }
        }
        // A missing name is stored as -1 rather than skipped, so later names keep their positions:
        // {"a", "b"} on a result with only "b" gives {-1, 0}.
        m_index.append(found);
    }
}

QString ResultColumns::text(const QSqlQuery& query, int column) const
{
    // The default of -1 makes a position beyond the name list read like a missing column.
    const int index = m_index.value(column, -1);
    return index < 0 ? QString() : query.value(index).toString();
}

int ResultColumns::integer(const QSqlQuery& query, int column) const
{
    const int index = m_index.value(column, -1);
    if (index < 0)
        return 0;
    bool ok = false;
    const int value = query.value(index).toInt(&ok);
    return ok ? value : 0;
}

qint64 ResultColumns::int64(const QSqlQuery& query, int column) const
{
    const int index = m_index.value(column, -1);
    if (index < 0)
        return 0;
    bool ok = false;
    const qint64 value = query.value(index).toLongLong(&ok);
    return ok ? value : 0;
}

double ResultColumns::real(const QSqlQuery& query, int column) const
{
    const int index = m_index.value(column, -1);
    if (index < 0)
        return 0.0;
    bool ok = false;
    const double value = query.value(index).toDouble(&ok);
    return ok ? value : 0.0;
}

bool ResultColumns::flag(const QSqlQuery& query, int column) const
{
    // Read as 64 bits so that a large value such as 4294967296 still counts as true.
    return int64(query, column) != 0;
}
