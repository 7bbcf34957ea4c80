#pragma once

#include "devices/shared/textexception.h"

namespace Kkt {

// What a dispatch gate (IDevice::DispatchGate) fails its future with for a
// task it holds back for a while rather than refuses: the register is asked
// something first, and the gate's owner hands the task over again once it
// has the answer. The message says what the task waits for.
class GateHeld : public KktPrintingShared::TextException
{
public:
    explicit GateHeld(const QString& why) : TextException(why, QString()) {}
    KPS_EXCEPTION_PROTOCOL(GateHeld)
};

} // namespace Kkt
