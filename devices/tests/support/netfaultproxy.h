#pragma once

#include "scriptemulator.h"

// The fault proxy (tools/netfault-proxy) on 127.0.0.1 between the code under
// test and its counterpart's port, started for one test. The code connects to
// port() instead of the counterpart's; fault() puts a fault on one direction
// ("up": towards the counterpart, "down": back), clear() lifts them all.
// With a framing ("http", "orbek50", "oxdrv", "mitsu") the proxy knows the
// protocol's messages: fault("down", "lose-reply match Complex once") hits
// whole replies, and count("requests") / count("replies") count messages.
class NetfaultProxy : public ScriptEmulator
{
public:
    explicit NetfaultProxy(quint16 targetPort, const QString& framing = QStringLiteral("raw"))
        : ScriptEmulator(QStringLiteral(VL_NETFAULT_PROXY_SCRIPT),
                         QStringList{QStringLiteral("--target-port"), QString::number(targetPort),
                                     QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"),
                                     QStringLiteral("0"), QStringLiteral("--framing"), framing},
                         QStringList{QStringLiteral("LISTENING"), QStringLiteral("CONTROL")})
    {
    }

    // "stall 0", "drip 20", "reset 0 once", "blackhole", and with a framing
    // (down only) "lose-reply", "spoil-reply", "cut-reply", "double-reply",
    // "delay-reply MS", "http-500", each with "match TEXT" or "match hex:..."
    // and "once"; true when taken.
    bool fault(const QString& direction, const QString& what)
    {
        const QStringList answer = control(QStringLiteral("fault %1 %2").arg(direction, what));
        return answer.isEmpty() || !answer.last().startsWith(QLatin1String("ERR"));
    }
    bool clear() { return control(QStringLiteral("clear")).isEmpty(); }
    // Bytes passed each way ("up", "down"), connections taken ("connections",
    // "open"), and with a framing the whole "requests" and "replies" seen.
    qint64 count(const QString& what)
    {
        for (const QString& line : control(QStringLiteral("counts"))) {
            if (line.section(QLatin1Char(' '), 0, 0) == what)
                return line.section(QLatin1Char(' '), 1, 1).toLongLong();
        }
        return -1;
    }
};
