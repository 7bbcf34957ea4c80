#include "transports/posix_icmp_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "librvk10_constants.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::Ports {

PosixIcmpPort::PosixIcmpPort(const std::string &tag) : IcmpPort(tag)
{
    std::signal(SIGPIPE, SIG_IGN);
}

PosixIcmpPort::~PosixIcmpPort()
{
    if (m_socket >= 0)
        close();
}

void PosixIcmpPort::open()
{
    Logger::instance()->debug(tag(), L"Open [PosixIcmpPort]");
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_socket < 0) {
        const int code = errno;
        if (isLog())
            Logger::instance()->error(tag(), L"socket error %d (%ls)", code, Utils::OSUtils::errorToString(code).c_str());
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    }
}

void PosixIcmpPort::close()
{
    Logger::instance()->debug(tag(), L"Close [PosixIcmpPort]");
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

std::vector<std::uint8_t> PosixIcmpPort::createPacket(int sequence, int length, std::uint64_t sendTime)
{
    static const std::uint8_t filler[8] = {0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0x00, 0x00};
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(std::max(length, 16)), 0);
    packet[0] = 8;
    const std::uint16_t id = static_cast<std::uint16_t>(Utils::OSUtils::getCurrentPID() & 0xFFFF);
    packet[4] = static_cast<std::uint8_t>(id & 0xFF);
    packet[5] = static_cast<std::uint8_t>(id >> 8);
    packet[6] = static_cast<std::uint8_t>(sequence & 0xFF);
    packet[7] = static_cast<std::uint8_t>((sequence >> 8) & 0xFF);
    for (int i = 0; i < 8; ++i)
        packet[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sendTime >> (8 * i));
    for (std::size_t i = 16; i < packet.size(); ++i)
        packet[i] = filler[(i - 16) % 8];
    packet.resize(static_cast<std::size_t>(std::max(length, 0)));
    if (packet.size() >= 4) {
        const unsigned short sum = checksum(reinterpret_cast<const unsigned short *>(packet.data()), static_cast<int>(packet.size()));
        packet[2] = static_cast<std::uint8_t>(sum & 0xFF);
        packet[3] = static_cast<std::uint8_t>(sum >> 8);
    }
    return packet;
}

int PosixIcmpPort::decode(const std::uint8_t *datagram, int length, std::uint64_t now) const
{
    // A raw-style datagram starts with its IPv4 header; Linux ping sockets hand over the ICMP
    // message alone.
    const int headerLength = length > 0 && (datagram[0] >> 4) == 4 ? (datagram[0] & 0x0F) * 4 : 0;
    if (length < headerLength + 16) {
        if (isLog())
            Logger::instance()->error(tag(), L"decode error: got short ICMP packet %d bytes", length);
        return -1;
    }
    const int type = datagram[headerLength];
    if (type != 0) {
        if (isLog())
            Logger::instance()->error(tag(), L"decode error: got ICMP packet with type %d", type);
        return -1;
    }
    std::uint32_t sent = 0;
    for (int i = 0; i < 4; ++i)
        sent |= static_cast<std::uint32_t>(datagram[headerLength + 8 + i]) << (8 * i);
    const int elapsed = static_cast<int>(static_cast<std::uint32_t>(now) - sent);
    if (isLog())
        Logger::instance()->info(tag(), L"ping time %d", elapsed);
    return elapsed;
}

int PosixIcmpPort::ping(const std::wstring &host, int timeoutMs, int size)
{
    const std::string name = Utils::Encodings::to_char(host, Utils::Encodings::UTF8);
    std::memset(&m_destination, 0, sizeof m_destination);
    m_destination.sin_family = AF_INET;
    if (::inet_aton(name.c_str(), &m_destination.sin_addr) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo *found = nullptr;
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
            if (isLog())
                Logger::instance()->error(tag(), L"Failed to resolve %s", name.c_str());
            return -1;
        }
        m_destination.sin_addr = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    m_sequence = (m_sequence + 1) % 256;
    const std::vector<std::uint8_t> packet = createPacket(m_sequence, std::min(size, 512), Utils::TimeUtils::tickCount());
    const ssize_t sent = m_socket < 0 ? -1
                                      : ::sendto(m_socket, packet.data(), packet.size(), MSG_NOSIGNAL,
                                                 reinterpret_cast<const sockaddr *>(&m_destination), sizeof m_destination);
    if (sent < 1) {
        if (isLog())
            Logger::instance()->error(tag(), L"write error");
        return -1;
    }
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    for (;;) {
        const std::uint64_t passed = Utils::TimeUtils::tickCount() - start;
        if (passed >= static_cast<std::uint64_t>(std::max(timeoutMs, 0)))
            return -1;
        pollfd wait{m_socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(timeoutMs - static_cast<int>(passed)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            if (isLog())
                Logger::instance()->error(tag(), L"read select error - %d (%ls)", errno,
                                          Utils::OSUtils::errorToString(errno).c_str());
            return -1;
        }
        if (ready == 0)
            continue;
        std::uint8_t datagram[1024] = {};
        socklen_t fromLength = sizeof m_replyFrom;
        const ssize_t n = ::recvfrom(m_socket, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr *>(&m_replyFrom),
                                     &fromLength);
        if (n <= 0) {
            if (isLog())
                Logger::instance()->error(tag(), L"recvfrom error");
            return -1;
        }
        return decode(datagram, static_cast<int>(n), Utils::TimeUtils::tickCount());
    }
}

}
