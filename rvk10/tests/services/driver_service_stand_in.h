// The register's own driver service for the remote driver service device tests: 0-terminated
// JSON messages over a loopback TCP connection, each answered as the test's handler says.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ServicesTest {

class DriverServiceStandIn {
public:
    // The answer to one message (without its 0 byte); nullopt closes the connection unanswered.
    using Handler = std::function<std::optional<std::string>(const std::string &message)>;

    explicit DriverServiceStandIn(Handler handler) : m_handler(std::move(handler))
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
    ~DriverServiceStandIn()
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
    DriverServiceStandIn(const DriverServiceStandIn &) = delete;
    DriverServiceStandIn &operator=(const DriverServiceStandIn &) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    std::vector<std::string> messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

private:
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
            ++m_connections;
            std::string message;
            bool open = true;
            while (open) {
                char byte = 0;
                if (::recv(client, &byte, 1, 0) != 1)
                    break;
                if (byte != 0) {
                    message.push_back(byte);
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_messages.push_back(message);
                }
                const std::optional<std::string> answer = m_handler(message);
                message.clear();
                if (!answer) {
                    open = false;
                    break;
                }
                ::send(client, answer->c_str(), answer->size() + 1, MSG_NOSIGNAL);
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
    std::vector<std::string> m_messages;
    std::thread m_thread;
};

}
