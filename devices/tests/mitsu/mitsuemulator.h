#pragma once

#include "scriptemulator.h"

// The Mitsu register emulator (tools/mitsu-emulator) on 127.0.0.1, started
// for one test; with `pty` it also answers on a pseudo terminal; `extraArgs`
// are further switches of the emulator.
class MitsuEmulator : public ScriptEmulator
{
public:
    explicit MitsuEmulator(bool pty = false, const QStringList& extraArgs = {})
        : ScriptEmulator(QStringLiteral(VL_MITSU_EMULATOR_SCRIPT),
                         QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"),
                                     QStringLiteral("0")}
                             + (pty ? QStringList{QStringLiteral("--pty")} : QStringList()) + extraArgs,
                         QStringList{QStringLiteral("LISTENING"), QStringLiteral("CONTROL")}
                             + (pty ? QStringList{QStringLiteral("PTY")} : QStringList()))
    {
    }

    QString pty() const { return announced(QStringLiteral("PTY")); }
};
