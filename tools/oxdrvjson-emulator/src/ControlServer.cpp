#include "ControlServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emu {

ControlServer::~ControlServer()
{
    for (auto& c : m_clients)
        ::close(c.first);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool ControlServer::listen(const std::string& address, int port, std::string& error)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address == "localhost" ? "127.0.0.1" : address.c_str(), &a.sin_addr) != 1
        || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, 8) != 0) {
        error = "control port: " + std::string(std::strerror(errno));
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    return true;
}

void ControlServer::addPollFds(std::vector<pollfd>& fds) const
{
    fds.push_back({m_listener, POLLIN, 0});
    for (const auto& c : m_clients)
        fds.push_back({c.first, static_cast<short>(POLLIN | (c.second.output.empty() ? 0 : POLLOUT)), 0});
}

bool ControlServer::serve(const std::vector<pollfd>& fds)
{
    for (const pollfd& p : fds) {
        if (p.revents == 0)
            continue;
        if (p.fd == m_listener) {
            int c = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c >= 0)
                m_clients[c] = Client{};
            continue;
        }
        auto it = m_clients.find(p.fd);
        if (it == m_clients.end())
            continue;
        Client& client = it->second;
        bool gone = false;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                client.input.append(buffer, static_cast<size_t>(n));
                size_t nl;
                while ((nl = client.input.find('\n')) != std::string::npos) {
                    std::string line = client.input.substr(0, nl);
                    client.input.erase(0, nl + 1);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    handleLine(client, line);
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                gone = true;
            }
        }
        if (!gone && !client.output.empty()) {
            ssize_t n = ::write(p.fd, client.output.data(), client.output.size());
            if (n > 0)
                client.output.erase(0, static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                gone = true;
        }
        if (gone) {
            ::close(p.fd);
            m_clients.erase(it);
        }
    }
    return m_quit;
}

void ControlServer::handleLine(Client& client, const std::string& line)
{
    if (line.empty())
        return;
    std::vector<std::string> reply;
    std::string error;
    if (line == "quit") {
        m_quit = true;
        client.output += "OK\n";
        return;
    }
    bool ok = m_handler && m_handler(line, reply, error);
    for (const std::string& r : reply)
        client.output += r + "\n";
    client.output += ok ? "OK\n" : "ERR " + (error.empty() ? std::string("failed") : error) + "\n";
}

} // namespace emu
