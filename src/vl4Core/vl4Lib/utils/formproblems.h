#pragma once

#include "devices/shared/vlrecursivesettingsmodel.h"

#include <QString>
#include <QStringList>

namespace vl {

// The rows of a device settings form that carry an error text, one line
// each: the row's title, ": " and the error.
inline QString formProblems(const KktPrintingShared::VLRecursiveSettingsModel& form)
{
    using Model = KktPrintingShared::VLRecursiveSettingsModel;
    QStringList lines;
    for (int row = 0; row < form.rowCount(); ++row) {
        const QModelIndex at = form.index(row);
        const QString error = form.data(at, Model::ErrorTextRole).toString();
        if (!error.isEmpty())
            lines << form.data(at, Model::NameRole).toString() + QStringLiteral(": ") + error;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vl
