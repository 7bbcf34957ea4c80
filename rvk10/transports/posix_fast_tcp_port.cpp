#include "transports/posix_fast_tcp_port.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::Ports {

PosixFastTcpPort::~PosixFastTcpPort()
{
    closeSocket();
}

void PosixFastTcpPort::closeSocket()
{
    Logger::instance()->debug(TcpPort::TAG, L"Close [PosixFastTcpPort]");
    const int fd = m_socket.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void PosixFastTcpPort::quickAck()
{
#ifdef TCP_QUICKACK
    const int one = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
}

void PosixFastTcpPort::open()
{
    closeSocket();
    m_broken = false;
    m_rxBuffer.clear();
    bufferChanged();
    for (std::uint32_t address : resolve()) {
        const int fd = connectAddress(address, -1);
        if (fd < 0) {
            Logger::instance()->error(tag(), L"connect error %d (%ls)", errno, Utils::OSUtils::errorToString(errno).c_str());
            continue;
        }
        m_socket = fd;
        applyWaitTimeouts();
        return;
    }
    throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
}

void PosixFastTcpPort::close()
{
    closeSocket();
}

bool PosixFastTcpPort::reconnect()
{
    if (!autoReconnect()) {
        Logger::instance()->info(tag(), L"Автоматическое восстановление связи запрещено...");
        closeSocket();
        return false;
    }
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    while (Utils::TimeUtils::tickCount() - start < 10000) {
        closeSocket();
        Utils::TimeUtils::msleep(m_reconnectPauseMs);
        try {
            open();
            applyWaitTimeouts();
            return true;
        } catch (const Utils::Exception &) {
        }
    }
    return false;
}

int PosixFastTcpPort::write(const unsigned char *data, std::size_t size)
{
    std::size_t sent = 0;
    bool reconnected = false;
    while (sent < size) {
        quickAck();
        const int fd = m_socket;
        const ssize_t n = fd < 0 ? -1 : ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            if (!quiet())
                log_dmp_info(tag(), L"write:", data + sent, static_cast<int>(n), static_cast<int>(size - sent));
            sent += static_cast<std::size_t>(n);
            continue;
        }
        Logger::instance()->error(tag(), L"write error - %d (%ls)", errno, Utils::OSUtils::errorToString(errno).c_str());
        reconnect();
        if (reconnected) {
            m_broken = true;
            return -1;
        }
        reconnected = true;
    }
    return static_cast<int>(sent);
}

int PosixFastTcpPort::read(unsigned char *buffer, std::size_t size)
{
    if (m_broken)
        return -1;
    std::size_t placed = takeBuffered(buffer, size);
    if (!isOpened())
        return static_cast<int>(placed);
    quickAck();
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    while (m_rxBuffer.size() < size - placed) {
        if (Utils::TimeUtils::tickCount() - start >= static_cast<std::uint64_t>(std::max(timeout(), 0)))
            break;
        pollfd wait{m_socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, std::max(timeout(), 0));
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            Logger::instance()->error(tag(), L"read error - %d (%ls)", errno, Utils::OSUtils::errorToString(errno).c_str());
            m_broken = true;
            return -1;
        }
        unsigned char chunk[256];
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (n > 0) {
            m_rxBuffer.append(chunk, static_cast<std::size_t>(n));
            log_dmp_info(tag(), L"add:", chunk, static_cast<int>(n), -1);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (!isOpened())
            return -1;
        Logger::instance()->error(tag(), L"connection lost");
        m_broken = true;
        return -1;
    }
    placed += takeBuffered(buffer + placed, size - placed);
    dumpRead(tag(), buffer, placed, size);
    return static_cast<int>(placed);
}

}
