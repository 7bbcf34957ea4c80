#pragma once

#include <QMetaType>
#include <QString>

// One device of the venue as the terminal-to-terminal sync sees it.
struct LocalDevice
{
    QString name;              // display name
    QString uuid;              // id on the active transport; empty while not connected
    QString type;              // "terminal", "kitchen", "package", "queue"
    int terminalUserId = -1;   // -1: none
    qint64 lastHeartbeat = 0;  // Unix seconds of the last sign of life
    bool isMaster = false;     // the device reported itself as master
    bool online = false;       // connected now
};

Q_DECLARE_METATYPE(LocalDevice)
