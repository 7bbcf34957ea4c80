#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <vector>

#include "transports/icmp_port.h"

namespace Rvk10::Ports {

// ICMP echo over an unprivileged ping socket (SOCK_DGRAM, IPPROTO_ICMP). Where the system
// forbids such sockets, open() fails with error 2: the check is not available.
class PosixIcmpPort : public IcmpPort {
public:
    explicit PosixIcmpPort(const std::string &tag);
    ~PosixIcmpPort() override;

    void open() override;
    void close() override;
    int ping(const std::wstring &host, int timeoutMs, int size) override;

    // The echo request: type 8, code 0, checksum, identifier (low 16 bits of the process id),
    // sequence, the 8-byte send time, then the filler EF BE AD DE 00 00 00 00 repeated.
    static std::vector<std::uint8_t> createPacket(int sequence, int length, std::uint64_t sendTime);
    // The echo time of a received datagram (with or without its IPv4 header), or -1.
    int decode(const std::uint8_t *datagram, int length, std::uint64_t now) const;
    int sequence() const { return m_sequence; }

private:
    int m_socket = -1;
    int m_sequence = 0;
    sockaddr_in m_destination{};
    sockaddr_in m_replyFrom{};
};

}
