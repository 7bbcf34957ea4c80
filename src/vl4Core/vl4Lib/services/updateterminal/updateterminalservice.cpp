/*
 * Loads the PowerShell update script from the Qt resources once, on construction, and keeps its
 * text; a resource that cannot be opened leaves the text empty.
 */
#include "services/updateterminal/updateterminalservice.h"

#include <QFile>

namespace {

QString readScript()
{
    QFile file(QStringLiteral(":/updateterminal/update-terminal.ps1"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

UpdateTerminalService::UpdateTerminalService(AppEnv* env, QObject* parent)
    : IService(parent), m_env(env), m_script(readScript())
{
}

void UpdateTerminalService::run() {}

void UpdateTerminalService::stop() {}
