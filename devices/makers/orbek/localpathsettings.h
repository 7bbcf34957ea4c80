#pragma once

#include <QJsonObject>
#include <QStringList>

namespace Orbek {

// The settings of the first driver library that name files, folders or
// servers the library loads code or data from ("ScriptsPath", "LibraryPath",
// "DocumentsJournalPath", "RemoteServerAddr", "UsbDevicePath"). A register
// row can come from the cloud or a peer; such a value reaches the library
// only when this terminal's settings screen wrote it (remembered outside the
// synchronised store, in the terminal's own settings). Everything else is
// passed as it is.
class LocalPathSettings
{
public:
    static QStringList guardedKeys();
    // Called when this terminal's settings screen stores a register.
    static void remember(const QJsonObject& settings);
    // The settings without the guarded values this terminal did not write;
    // `dropped` gets the keys taken out.
    static QJsonObject filter(const QJsonObject& settings, QStringList* dropped = nullptr);
};

} // namespace Orbek
