// The marking server or the keys update service of the fiscal storage for the tests: on a
// loopback port it reads messages of a 30-byte header and the body its length announces, and
// answers each as the test says.
#pragma once

#include "standin_process.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <vector>

namespace ServicesTest {

class FsExchangeStandIn {
public:
    using Message = std::vector<std::uint8_t>;
    // The answer's body to one whole message; nullopt closes the connection unanswered.
    using Handler = std::function<std::optional<Message>(const Message &message)>;

    explicit FsExchangeStandIn(Handler handler)
        : m_handler(std::move(handler)), m_server([this](int client, int connection) { serve(client, connection); })
    {
    }
    FsExchangeStandIn(const FsExchangeStandIn &) = delete;
    FsExchangeStandIn &operator=(const FsExchangeStandIn &) = delete;

    int port() const { return m_server.port(); }
    int connections() const { return m_server.connections(); }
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
    void serve(int client, int connection)
    {
        for (;;) {
            Message message(30);
            if (!LoopbackServer::readAll(client, message.data(), 30))
                return;
            const std::size_t length = message[24] | (message[25] << 8);
            message.resize(30 + length);
            if (length && !LoopbackServer::readAll(client, message.data() + 30, length))
                return;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_messages.push_back(message);
                m_messageConnections.push_back(connection);
            }
            const std::optional<Message> body = m_handler(message);
            if (!body)
                return;
            Message answer(message.begin(), message.begin() + 30);
            answer[24] = body->size() & 0xFF;
            answer[25] = (body->size() >> 8) & 0xFF;
            answer[26] = 0;
            answer.insert(answer.end(), body->begin(), body->end());
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    }

    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    std::vector<int> m_messageConnections;
    LoopbackServer m_server;
};

}
