// The marking server or the keys update service of the fiscal storage for the tests: on a
// loopback port it reads messages of a 30-byte header and the body its length announces, and
// answers each as the test says.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ServicesTest {

class FsExchangeStandIn {
public:
    using Message = std::vector<std::uint8_t>;
    // The answer's body to one whole message; nullopt closes the connection unanswered.
    using Handler = std::function<std::optional<Message>(const Message &message)>;

    explicit FsExchangeStandIn(Handler handler) : m_handler(std::move(handler))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~FsExchangeStandIn()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_client >= 0)
                ::shutdown(m_client, SHUT_RDWR);
        }
        m_thread.join();
        ::close(m_listener);
    }
    FsExchangeStandIn(const FsExchangeStandIn &) = delete;
    FsExchangeStandIn &operator=(const FsExchangeStandIn &) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    std::vector<Message> messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // The connection each message came on.
    std::vector<int> connectionOfMessages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messageConnections;
    }

private:
    static bool readAll(int fd, std::uint8_t *buffer, std::size_t size)
    {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::recv(fd, buffer + got, size - got, 0);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    void serve()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = client;
            }
            const int connection = ++m_connections;
            for (;;) {
                Message message(30);
                if (!readAll(client, message.data(), 30))
                    break;
                const std::size_t length = message[24] | (message[25] << 8);
                message.resize(30 + length);
                if (length && !readAll(client, message.data() + 30, length))
                    break;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_messages.push_back(message);
                    m_messageConnections.push_back(connection);
                }
                const std::optional<Message> body = m_handler(message);
                if (!body)
                    break;
                Message answer(message.begin(), message.begin() + 30);
                answer[24] = body->size() & 0xFF;
                answer[25] = (body->size() >> 8) & 0xFF;
                answer[26] = 0;
                answer.insert(answer.end(), body->begin(), body->end());
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = -1;
            }
            ::close(client);
        }
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    int m_client = -1;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    std::vector<int> m_messageConnections;
    std::thread m_thread;
};

}
