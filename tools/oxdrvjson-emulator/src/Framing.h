#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace emu {

using Clock = std::chrono::steady_clock;

// The register's side of one framing on one connection: fed with the bytes that
// arrive, it answers through its FrameHost; it may ask to be woken at a deadline.
class Framing {
public:
    virtual ~Framing() = default;
    virtual void feed(const uint8_t* data, size_t size, Clock::time_point now) = 0;
    virtual std::optional<Clock::time_point> deadline() const = 0;
    virtual void onTimer(Clock::time_point now) = 0;
};

} // namespace emu
