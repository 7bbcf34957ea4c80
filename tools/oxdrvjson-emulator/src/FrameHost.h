#pragma once

#include "Bytes.h"
#include "FrameLog.h"

#include <string>

namespace emu {

class Device;

// What a framing needs of the connection it serves.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    virtual Device& device() = 0;
    virtual int id() const = 0;
    // Queues bytes: after delayMs, and one byte at a time splitMs apart when splitMs > 0.
    virtual void send(const Bytes& bytes, int delayMs = 0, int splitMs = 0) = 0;
    virtual void closeSoon() = 0;
};

} // namespace emu
