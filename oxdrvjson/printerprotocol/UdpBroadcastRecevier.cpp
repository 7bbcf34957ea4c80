#include "printerprotocol/UdpBroadcastRecevier.h"

#include "log/Log.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace oxdrv {

UdpBroadcastRecevier::UdpBroadcastRecevier(std::string address, std::uint16_t port)
    : address_(std::move(address)), port_(port),
      logger_(oxtools::getLog(fmt::format("UdpBroadcastRecevier_{}", static_cast<const void*>(this))))
{
    logger_->info("address:{}, port: {}", address_, port_);
}

int UdpBroadcastRecevier::waitForMessage(std::chrono::milliseconds timeout)
{
    logger_->info("waitForMessage");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    const int rc = ::getaddrinfo(address_.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        logger_->error("getaddrinfo: {}", gai_strerror(rc));
        lastError_ = errno;
        return -1;
    }
    int fd = -1;
    const addrinfo* chosen = nullptr;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0) {
            chosen = a;
            break;
        }
    }
    if (fd < 0) {
        ::freeaddrinfo(found);
        logger_->error("servinfo null");
        lastError_ = 19;
        return -1;
    }
    if (timeout < std::chrono::milliseconds(10)) {
        logger_->warn("timeout too small, setting to 10ms");
        timeout = std::chrono::milliseconds(10);
    }
    const auto fail = [&](const char* what) {
        lastError_ = errno;
        logger_->error("{}: {}", what, std::strerror(errno));
        ::close(fd);
        ::freeaddrinfo(found);
        return -1;
    };
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0)
        return fail("setsockopt SO_RCVTIMEO");
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
        return fail("setsockopt SO_REUSEADDR");
    if (::bind(fd, chosen->ai_addr, chosen->ai_addrlen) < 0)
        return fail("bind");
    const ssize_t n = ::recvfrom(fd, buffer_, kBufferSize - 1, MSG_NOSIGNAL, nullptr, nullptr);
    if (n < 0)
        return fail("recvfrom");
    ::close(fd);
    ::freeaddrinfo(found);
    buffer_[n] = 0;
    lastError_ = 0;
    return static_cast<int>(n);
}

} // namespace oxdrv
