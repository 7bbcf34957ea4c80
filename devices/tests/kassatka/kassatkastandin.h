#pragma once

#include "scriptemulator.h"

// The Kassatka register stand-in (tools/kassatka-standin) on 127.0.0.1,
// started for one test, over HTTP or, with a certificate folder, HTTPS.
class KassatkaStandIn : public ScriptEmulator
{
public:
    explicit KassatkaStandIn(const QStringList& extraArgs = {})
        : ScriptEmulator(QStringLiteral(VL_KASSATKA_STANDIN_SCRIPT), extraArgs,
                         {QStringLiteral("LISTENING"), QStringLiteral("CONTROL")})
    {
    }
};
