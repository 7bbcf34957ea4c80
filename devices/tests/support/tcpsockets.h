#pragma once

#include <QList>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

// The TCP sockets of this network namespace in some states, as the kernel's
// socket diagnostics tell them. The kernel is asked for those states only, so
// that its answer stays small and whole: a walk through /proc/net/tcp on a
// busy machine, whose table changes between the pieces of the walk, can miss
// a socket again and again.
struct TcpSocketEntry
{
    int state = 0; // TCP_SYN_SENT (2), TCP_LISTEN (10), ...
    quint16 localPort = 0;
    quint16 remotePort = 0;
    // For a listener, the connections waiting to be taken; else the bytes
    // received and not yet read.
    quint32 receiveQueue = 0;
};

enum TcpState : int { TcpEstablished = 1, TcpSynSent = 2, TcpListen = 10 };

inline QList<TcpSocketEntry> tcpSockets(std::uint32_t stateMask)
{
    QList<TcpSocketEntry> found;
    for (const int family : {AF_INET, AF_INET6}) {
        const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (fd < 0)
            continue;
        // The kernel answers at once; the wait is bounded all the same.
        const timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } ask{};
        ask.header.nlmsg_len = sizeof ask;
        ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        ask.request.sdiag_family = std::uint8_t(family);
        ask.request.sdiag_protocol = IPPROTO_TCP;
        ask.request.idiag_states = stateMask;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
            == ssize_t(sizeof ask)) {
            alignas(nlmsghdr) static thread_local char buffer[1 << 16];
            bool done = false;
            while (!done) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                int length = int(got);
                for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
                     message = NLMSG_NEXT(message, length)) {
                    if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                        done = true;
                        break;
                    }
                    const auto* entry = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
                    found.append({entry->idiag_state, ntohs(entry->id.idiag_sport), ntohs(entry->id.idiag_dport),
                                  entry->idiag_rqueue});
                }
            }
        }
        ::close(fd);
    }
    return found;
}

// A socket in one of the states holds the condition.
template <typename Condition>
bool anyTcpSocket(std::uint32_t stateMask, const Condition& condition)
{
    for (const TcpSocketEntry& entry : tcpSockets(stateMask)) {
        if (condition(entry))
            return true;
    }
    return false;
}
