#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantList>

// Pieces the view models build their statements from. Values always go into
// the bound value list; the statement text only ever holds fixed fragments
// and placeholders.
namespace SqlFilters {

// The terminal's department ids: each entry as a whole number within the
// 32-bit range, an entry that is not one counts as 0.
QList<int> departmentIds(const QJsonArray& departments);

// "?,?,?" for `count` values.
QString placeholders(qsizetype count);

// Appends the ids to the bound values.
void appendIds(QVariantList& values, const QList<int>& ids);

} // namespace SqlFilters
