// The register's own driver service for the remote driver service device tests: 0-terminated
// JSON messages over a loopback TCP connection, each answered as the test's handler says.
#pragma once

#include "standin_process.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace ServicesTest {

class DriverServiceStandIn {
public:
    // The answer to one message (without its 0 byte); nullopt closes the connection unanswered.
    using Handler = std::function<std::optional<std::string>(const std::string &message)>;

    explicit DriverServiceStandIn(Handler handler)
        : m_handler(std::move(handler)), m_server([this](int client, int) { serve(client); })
    {
    }
    DriverServiceStandIn(const DriverServiceStandIn &) = delete;
    DriverServiceStandIn &operator=(const DriverServiceStandIn &) = delete;

    int port() const { return m_server.port(); }
    int connections() const { return m_server.connections(); }
    std::vector<std::string> messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

private:
    void serve(int client)
    {
        std::string message;
        for (;;) {
            char byte = 0;
            if (::recv(client, &byte, 1, 0) != 1)
                return;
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
            if (!answer)
                return;
            ::send(client, answer->c_str(), answer->size() + 1, MSG_NOSIGNAL);
        }
    }

    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    LoopbackServer m_server;
};

}
