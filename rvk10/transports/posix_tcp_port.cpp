#include "transports/posix_tcp_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::Ports {

namespace {

std::wstring dotted(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{};
    value.s_addr = address;
    ::inet_ntop(AF_INET, &value, text, sizeof text);
    return Utils::Encodings::to_wchar(text, Utils::Encodings::UTF8);
}

bool validDescriptor(int fd)
{
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

[[noreturn]] void noConnection()
{
    throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
}

}

class PosixTcpPort::SocketUse {
public:
    explicit SocketUse(PosixTcpPort &port) : m_port(port), m_fd(port.useSocket()) {}
    ~SocketUse()
    {
        if (m_fd >= 0)
            m_port.leaveSocket();
    }
    SocketUse(const SocketUse &) = delete;
    SocketUse &operator=(const SocketUse &) = delete;
    int fd() const { return m_fd; }

private:
    PosixTcpPort &m_port;
    const int m_fd;
};

PosixTcpPort::PosixTcpPort(const std::string &tag) : TcpPort(tag)
{
    std::signal(SIGPIPE, SIG_IGN);
}

PosixTcpPort::~PosixTcpPort()
{
    internalClose();
    closeSelfPipePair();
}

void PosixTcpPort::logError(const wchar_t *format, int code)
{
    if (loggingOn())
        Logger::instance()->error(tag(), format, code, Utils::OSUtils::errorToString(code).c_str());
}

std::vector<std::uint32_t> PosixTcpPort::resolve()
{
    const std::string name = Utils::Encodings::to_char(host(), Utils::Encodings::UTF8);
    in_addr literal{};
    if (::inet_aton(name.c_str(), &literal) != 0)
        return {literal.s_addr};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        if (loggingOn())
            Logger::instance()->error(tag(), L"getaddrinfo error %d (%ls)", result,
                                      Utils::Encodings::to_wchar(::gai_strerror(result), Utils::Encodings::UTF8).c_str());
        noConnection();
    }
    std::vector<std::uint32_t> addresses;
    for (addrinfo *entry = found; entry; entry = entry->ai_next)
        addresses.push_back(reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    if (addresses.empty())
        noConnection();
    return addresses;
}

int PosixTcpPort::connectAddress(std::uint32_t address, int interrupt)
{
    if (loggingOn())
        Logger::instance()->info(tag(), L"try %ls:%d...", dotted(address).c_str(), port());
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        logError(L"socket error %d (%ls)", errno);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Logger::instance()->debug(TcpPort::TAG, L"Open [%ls]", className());
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port()));
    target.sin_addr.s_addr = address;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        pollfd waits[2] = {{fd, POLLOUT, 0}, {interrupt, POLLIN, 0}};
        const int ready = ::poll(waits, interrupt >= 0 ? 2 : 1, connectionTimeout());
        if (ready <= 0) {
            if (ready < 0 && errno != EINTR)
                logError(L"select error %d (%ls)", errno);
            ::close(fd);
            return -1;
        }
        if (interrupt >= 0 && (waits[1].revents & POLLIN)) {
            Logger::instance()->error(tag(), L"Подключение прервано");
            ::close(fd);
            return -1;
        }
        int pending = 0;
        socklen_t length = sizeof pending;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0) {
            logError(L"getsockopt error %d (%ls)", pending != 0 ? pending : errno);
            ::close(fd);
            return -1;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void PosixTcpPort::open()
{
    const std::uint64_t closes = m_closes.now();
    internalClose();
    m_broken = false;
    m_rxBuffer.clear();
    bufferChanged();
    const std::vector<std::uint32_t> addresses = resolve();
    generateSelfPipePair();
    // A close() that came while the host was resolved woke nothing: the pair it wrote into (if
    // any) is gone. It still ends this open.
    if (m_closes.closedSince(closes))
        noConnection();
    for (std::uint32_t address : addresses) {
        const int fd = connectAddress(address, m_selfPipeRead);
        if (fd < 0)
            continue;
        if (!publishSocket(fd, closes))
            noConnection();
        applyWaitTimeouts();
        return;
    }
    noConnection();
}

bool PosixTcpPort::publishSocket(int fd, std::uint64_t closes)
{
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        if (!m_closes.closedSince(closes)) {
            m_socket = fd;
            return true;
        }
    }
    // close() came after the connection was made: the port stays closed, as that close left it.
    ::close(fd);
    return false;
}

void PosixTcpPort::internalClose(bool fromCaller)
{
    Logger::instance()->debug(TcpPort::TAG, L"Close [%ls]", className());
    // Counted before the wake-up is written: an open that reads the count once its wake-up pair
    // is in place either sees this close or has the wake-up written into that pair.
    if (fromCaller)
        m_closes.add();
    // The wake-up goes first, so that an open() waiting on another thread never waits on a
    // descriptor that is being closed.
    {
        std::lock_guard<std::mutex> wakeLock(m_selfPipeMutex);
        if (m_selfPipeWrite >= 0) {
            const char wake[3] = {'e', 'n', 'd'};
            [[maybe_unused]] const ssize_t written = ::write(m_selfPipeWrite, wake, sizeof wake);
        }
    }
    std::lock_guard<std::mutex> lock(m_socketMutex);
    const int fd = m_socket.exchange(-1);
    if (!validDescriptor(fd))
        return;
    if (m_socketUsers == 0) {
        ::close(fd);
        return;
    }
    ::shutdown(fd, SHUT_RDWR);
    m_retiredSockets.push_back(fd);
}

int PosixTcpPort::useSocket()
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    const int fd = m_socket;
    if (fd >= 0)
        ++m_socketUsers;
    return fd;
}

void PosixTcpPort::leaveSocket()
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (--m_socketUsers > 0)
        return;
    for (int fd : m_retiredSockets)
        ::close(fd);
    m_retiredSockets.clear();
}

void PosixTcpPort::close()
{
    internalClose(true);
}

void PosixTcpPort::generateSelfPipePair()
{
    closeSelfPipePair();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    replaceSelfPipePair(ends[0], ends[1]);
}

void PosixTcpPort::closeSelfPipePair()
{
    replaceSelfPipePair(-1, -1);
}

void PosixTcpPort::replaceSelfPipePair(int readEnd, int writeEnd)
{
    int replaced[2];
    {
        std::lock_guard<std::mutex> wakeLock(m_selfPipeMutex);
        replaced[0] = m_selfPipeWrite.exchange(writeEnd);
        replaced[1] = m_selfPipeRead.exchange(readEnd);
    }
    // A close on another thread reaches the pair only under the lock: the one before is no
    // longer its to use.
    for (int fd : replaced)
        if (fd >= 0)
            ::close(fd);
}

void PosixTcpPort::applyWaitTimeouts()
{
    const SocketUse use(*this);
    const int fd = use.fd();
    if (fd < 0)
        return;
    const auto interval = [](int milliseconds) {
        timeval value{};
        value.tv_sec = milliseconds / 1000;
        value.tv_usec = (milliseconds % 1000) * 1000;
        return value;
    };
    const timeval receive = interval(timeout() > 0 ? timeout() : 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
    // A register that stops reading (its window stays shut) would hold a send for good: a
    // send that makes no progress for the connection time-out fails and the link is broken.
    const timeval send = interval(connectionTimeout());
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

int PosixTcpPort::write(const unsigned char *data, std::size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = -1;
        int error = EBADF;
        {
            const SocketUse use(*this);
            if (use.fd() >= 0) {
                n = ::send(use.fd(), data + sent, size - sent, MSG_NOSIGNAL);
                error = errno;
            }
        }
        if (n < 0 && error == EINTR)
            continue;
        if (n <= 0) {
            logError(L"write error - %d (%ls)", error);
            m_broken = true;
            return -1;
        }
        if (loggingOn())
            log_dmp_info(tag(), L"write:", data + sent, static_cast<int>(n), static_cast<int>(size - sent));
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<int>(sent);
}

std::size_t PosixTcpPort::takeBuffered(unsigned char *buffer, std::size_t size)
{
    const std::size_t n = std::min(size, m_rxBuffer.size());
    if (n > 0) {
        std::copy(m_rxBuffer.begin(), m_rxBuffer.begin() + n, buffer);
        m_rxBuffer.remove(0, n);
    }
    bufferChanged();
    return n;
}

int PosixTcpPort::read(unsigned char *buffer, std::size_t size)
{
    if (m_broken && m_rxBuffer.empty())
        return -1;
    std::size_t placed = takeBuffered(buffer, size);
    if (m_broken || !isOpened())
        return static_cast<int>(placed);
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    while (m_rxBuffer.size() < size - placed) {
        if (Utils::TimeUtils::tickCount() - start >= static_cast<std::uint64_t>(std::max(timeout(), 0)))
            break;
        // The socket's receive time-out is timeout() (applyWaitTimeouts): one blocking receive
        // is the wait and the read at once; a time-out of 0 does not wait.
        unsigned char chunk[256];
        ssize_t n = -1;
        int error = EBADF;
        {
            const SocketUse use(*this);
            if (use.fd() >= 0) {
                n = ::recv(use.fd(), chunk, sizeof chunk, timeout() > 0 ? 0 : MSG_DONTWAIT);
                error = errno;
            }
        }
        if (n > 0) {
            m_rxBuffer.append(chunk, static_cast<std::size_t>(n));
            if (loggingOn())
                log_dmp_info(tag(), L"add:", chunk, static_cast<int>(n), -1);
            continue;
        }
        if (n < 0) {
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                if (timeout() <= 0)
                    break;
                continue;
            }
            // A receive error leaves the port as it is; the next receive tells.
            logError(L"read select error - %d (%ls)", error);
            if (placed == 0 && m_rxBuffer.empty())
                return -1;
            break;
        }
        if (loggingOn())
            Logger::instance()->error(tag(), L"connection lost");
        m_broken = true;
        if (placed == 0 && m_rxBuffer.empty())
            return -1;
        break;
    }
    placed += takeBuffered(buffer + placed, size - placed);
    if (loggingOn())
        dumpRead(tag(), buffer, placed, size);
    return static_cast<int>(placed);
}

void PosixTcpPort::purge(bool)
{
    m_rxBuffer.clear();
    bufferChanged();
}

bool PosixTcpPort::waitReadable(int timeoutMs)
{
    if (m_hasBuffered || m_broken)
        return true;
    const SocketUse use(*this);
    const int fd = use.fd();
    if (fd < 0)
        return false;
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, std::max(timeoutMs, 0)) > 0;
}

}
