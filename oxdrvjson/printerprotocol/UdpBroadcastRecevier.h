#pragma once
// One bound UDP socket per wait: receives one announcement datagram.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace oxdrv {

class UdpBroadcastRecevier {
public:
    static constexpr std::size_t kBufferSize = 1024;

    UdpBroadcastRecevier(std::string address, std::uint16_t port);
    // Receives one datagram (NUL-terminated in the buffer); its length, or -1.
    int waitForMessage(std::chrono::milliseconds timeout);
    const char* message() const { return buffer_; }
    int lastError() const { return lastError_; }

private:
    int lastError_ = 0;
    std::string address_;
    std::uint16_t port_;
    char buffer_[kBufferSize] = {};
    std::shared_ptr<spdlog::logger> logger_;
};

} // namespace oxdrv
