// An HTTP server for the firmware updater tests: one request per connection on a loopback
// port, answered with the status and body the test's handler gives, then closed.
#pragma once

#include "standin_process.h"

#include <functional>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace ServicesTest {

// Accepts connections through LoopbackServer and hands each to serve, which collects the bytes
// until the head and the announced body are in. It records the request, asks the handler for a
// status and body, and sends them back. The record is shared with the test's thread, so it is
// written and copied under the mutex.
class HttpStandIn {
public:
    struct Seen {
        std::string head;
        std::string body;
    };
    // (status, body) for a request's target path and body.
    using Handler = std::function<std::pair<int, std::string>(const std::string &path, const std::string &body)>;

    explicit HttpStandIn(Handler handler)
        : m_handler(std::move(handler)), m_server([this](int client, int) { serve(client); }, 8)
    {
    }
    HttpStandIn(const HttpStandIn &) = delete;
    HttpStandIn &operator=(const HttpStandIn &) = delete;

    int port() const { return m_server.port(); }
    std::vector<Seen> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve(int client)
    {
        std::string text;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        // Stops reading at 4 MiB, so a client that keeps sending cannot hold the loop.
        while (text.size() < (1u << 22)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            // Searches the whole text again after each read, since the blank line may arrive split
            // over two of them.
            if (headEnd == std::string::npos && (headEnd = text.find("\r\n\r\n")) != std::string::npos) {
                // A match after the head belongs to the body and is ignored; without the field the
                // length is 0. The 16 skips "Content-Length: ".
                const std::size_t field = text.find("Content-Length: ");
                length = field < headEnd ? std::stoul(text.substr(field + 16)) : 0;
            }
            if (headEnd != std::string::npos && text.size() >= headEnd + 4 + length)
                break;
        }
        if (headEnd != std::string::npos) {
            Seen seen{text.substr(0, headEnd), text.substr(headEnd + 4)};
            {
                // The lock ends before the handler runs, so a handler may call requests().
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(seen);
            }
            // For "POST /a HTTP/1.1" pathStart is 5 and the path "/a".
            const std::size_t pathStart = seen.head.find(' ') + 1;
            const std::string path = seen.head.substr(pathStart, seen.head.find(' ', pathStart) - pathStart);
            const auto [status, body] = m_handler(path, seen.body);
            const std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: "
                                       + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::shutdown(client, SHUT_RDWR);
    }

    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_requests;
    // Declared last: built after the members serve uses, destroyed before them.
    LoopbackServer m_server;
};

}
