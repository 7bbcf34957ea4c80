#pragma once

#include "appcore/iservice.h"

#include <QString>

class AppEnv;

// Self-update of the terminal program. On this platform run() and stop() do
// nothing; the service keeps the update script of the desktop edition (a
// PowerShell script that replaces the program's folders from update archives
// and starts the program again), which is never run here.
class UpdateTerminalService : public IService
{
    Q_OBJECT
public:
    explicit UpdateTerminalService(AppEnv* env, QObject* parent = nullptr);

    // The desktop edition's update script (parameters ExePath, ArchivePath).
    QString script() const { return m_script; }

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
    QString m_script;
};
