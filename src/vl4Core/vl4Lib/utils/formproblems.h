#pragma once

#include "devices/shared/vlrecursivesettingsmodel.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace vl {

// The rows of a device settings form that carry an error text, one line
// each: the row's title, ": " and the error. The trees' titles are Russian
// (they are keys too); the line shows the title as the form's rows do, in
// the language in use.
inline QString formProblems(const KktPrintingShared::VLRecursiveSettingsModel& form)
{
    using Model = KktPrintingShared::VLRecursiveSettingsModel;
    QStringList lines;
    for (int row = 0; row < form.rowCount(); ++row) {
        const QModelIndex at = form.index(row);
        const QString error = form.data(at, Model::ErrorTextRole).toString();
        if (!error.isEmpty())
            lines << QCoreApplication::translate("DeviceSettingFields",
                                                 form.data(at, Model::NameRole).toString().toUtf8().constData())
                         + QStringLiteral(": ") + error;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vl
