// An HTTP server for the firmware updater tests: one request per connection on a loopback
// port, answered with the status and body the test's handler gives, then closed.
#pragma once

#include <arpa/inet.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ServicesTest {

class HttpStandIn {
public:
    struct Seen {
        std::string head;
        std::string body;
    };
    // (status, body) for a request's target path and body.
    using Handler = std::function<std::pair<int, std::string>(const std::string &path, const std::string &body)>;

    explicit HttpStandIn(Handler handler) : m_handler(std::move(handler))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~HttpStandIn()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    HttpStandIn(const HttpStandIn &) = delete;
    HttpStandIn &operator=(const HttpStandIn &) = delete;

    int port() const { return m_port; }
    std::vector<Seen> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string text;
            char buffer[4096];
            std::size_t headEnd = std::string::npos;
            std::size_t length = 0;
            while (text.size() < (1u << 22)) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                text.append(buffer, static_cast<std::size_t>(n));
                if (headEnd == std::string::npos && (headEnd = text.find("\r\n\r\n")) != std::string::npos) {
                    const std::size_t field = text.find("Content-Length: ");
                    length = field < headEnd ? std::stoul(text.substr(field + 16)) : 0;
                }
                if (headEnd != std::string::npos && text.size() >= headEnd + 4 + length)
                    break;
            }
            if (headEnd != std::string::npos) {
                Seen seen{text.substr(0, headEnd), text.substr(headEnd + 4)};
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(seen);
                }
                const std::size_t pathStart = seen.head.find(' ') + 1;
                const std::string path = seen.head.substr(pathStart, seen.head.find(' ', pathStart) - pathStart);
                const auto [status, body] = m_handler(path, seen.body);
                const std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: "
                                           + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_requests;
    std::thread m_thread;
};

}
