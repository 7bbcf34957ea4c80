#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A listening TCP socket on 127.0.0.1 at a free port of the system; closing it wakes an
// accept() waiting on another thread (the descriptor is atomic for that reason).
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 4)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_fd, backlog);
    }
    ~LoopbackListener() { close(); }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    int port() const { return m_port; }
    int accept() const { return ::accept(m_fd, nullptr, nullptr); }
    // The next connection within the time, or -1.
    int acceptWithin(int ms) const
    {
        pollfd ready{m_fd.load(), POLLIN, 0};
        return ::poll(&ready, 1, ms) == 1 ? accept() : -1;
    }
    void close()
    {
        const int fd = m_fd.exchange(-1);
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

private:
    std::atomic<int> m_fd{-1};
    int m_port = 0;
};
