#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// Faults to inject, each for a number of requests (optionally only for one
// command code). A spec is "<kind> [count] [code=XX] [ms=N] [bytes=N]":
//   drop-request   the request is ignored: not run, not acknowledged, not answered
//   drop-answer    the command runs; its answer is lost (framing 1: the ACK still goes out)
//   corrupt        the answer's checksum is spoiled (the register repeats or the host asks again)
//   delay          the answer goes out ms later (default 200)
//   split          the answer goes out one byte at a time, ms apart (default 2)
//   noise          bytes (default 3) that are no frame go out before the answer
//   stale-id       framing 2: the answer carries the identifier of the packet before
//   truncate       the answer's body loses bytes (default 1) at its end, in a valid frame
//   nak            framing 1: the request frame is answered with NAK and not run
//   close          the connection is closed when the request arrives
//   close-after    the command runs, then the connection is closed before its answer goes out
//   busy           the command is refused with 0x50 (still printing) without running
//   error          the command is refused with the error byte given by err=XX without running
//   mute           nothing is answered until "unmute" (count ignored)
class FaultPlan {
public:
    enum class Kind { DropRequest, DropAnswer, Corrupt, Delay, Split, Noise, StaleId, Truncate, Nak, Close, CloseAfter, Busy, Error };
    struct Fault {
        Kind kind;
        int remaining = 1;
        int code = -1;      // -1: any command
        int ms = 0;
        int bytes = 0;
        uint8_t error = 0;
    };

    bool add(const std::string& spec, std::string& error);
    // Takes one use of the first fault of this kind that applies to the code; false when none.
    bool take(Kind kind, int code, Fault* out = nullptr);
    void clear() { m_faults.clear(); m_muted = false; }
    void setMuted(bool muted) { m_muted = muted; }
    bool muted() const { return m_muted; }
    std::vector<std::string> describe() const;

private:
    std::vector<Fault> m_faults;
    bool m_muted = false;
};

} // namespace emu
