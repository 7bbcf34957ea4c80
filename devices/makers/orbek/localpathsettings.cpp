/*
 * Keeps, for each guarded key, a list of the values stored on this terminal and strips from
 * settings the guarded values not in that list. Writing and reading must build the store's keys
 * the same way, or remembered values are not found.
 */
#include "devices/makers/orbek/localpathsettings.h"

#include <QSettings>

namespace Orbek {

namespace {

QString settingsKey(const QString& key)
{
    return QStringLiteral("orbek-local-paths/") + key;
}

} // namespace

QStringList LocalPathSettings::guardedKeys()
{
    return {QStringLiteral("ScriptsPath"), QStringLiteral("LibraryPath"), QStringLiteral("DocumentsJournalPath"),
            QStringLiteral("RemoteServerAddr"), QStringLiteral("UsbDevicePath")};
}

void LocalPathSettings::remember(const QJsonObject& settings)
{
    QSettings store;
    for (const QString& key : guardedKeys()) {
        const QString value = settings.value(key).toString();
        if (value.isEmpty())
            continue;
        // Values add up without replacing earlier ones, so settings that still hold an older path
        // keep passing the filter.
        QStringList known = store.value(settingsKey(key)).toStringList();
        if (!known.contains(value)) {
            known.append(value);
            store.setValue(settingsKey(key), known);
        }
    }
}

QJsonObject LocalPathSettings::filter(const QJsonObject& settings, QStringList* dropped)
{
    QJsonObject out = settings;
    QSettings store;
    for (const QString& key : guardedKeys()) {
        if (!settings.contains(key))
            continue;
        const QJsonValue value = settings.value(key);
        // An empty text stays; a value that is no text, such as a number, cannot match and is
        // removed.
        if (value.isString() && value.toString().isEmpty())
            continue;
        if (value.isString() && store.value(settingsKey(key)).toStringList().contains(value.toString()))
            continue;
        out.remove(key);
        if (dropped)
            dropped->append(key);
    }
    return out;
}

} // namespace Orbek
