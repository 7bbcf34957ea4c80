#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_listener.h"
#include "utils/json_utils.h"

// A listening socket on 127.0.0.1 standing in for the local assistant service: it takes the
// connection of a handle's assistant link (RVK10_ASSISTANT_PORT names its port), sends requests
// and reads the answers.
class AssistantService {
public:
    AssistantService() = default;
    ~AssistantService() { dropPeer(); }
    AssistantService(const AssistantService &) = delete;
    AssistantService &operator=(const AssistantService &) = delete;

    int port() const { return m_listener.port(); }

    // A JSON text the link answered, parsed; a text that is not JSON fails the test.
    static Json::Value parsed(const std::string &text)
    {
        Json::Value value;
        EXPECT_TRUE(Rvk10::Utils::JsonUtils::parse(text, value)) << text;
        return value;
    }

    bool accept()
    {
        m_peer = m_listener.acceptWithin(10000);
        return m_peer >= 0;
    }
    void send(const std::string &text) { ASSERT_EQ(::send(m_peer, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }
    // One answer: bytes until the braces balance, within the deadline.
    Json::Value answer()
    {
        std::string text;
        int depth = 0;
        bool started = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && text.size() < 65536) {
            pollfd ready {m_peer, POLLIN, 0};
            if (::poll(&ready, 1, 100) != 1)
                continue;
            char c = 0;
            if (::recv(m_peer, &c, 1, 0) != 1)
                break;
            text += c;
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            started = started || c == '{';
            if (started && depth == 0)
                return parsed(text);
        }
        ADD_FAILURE() << "no answer: " << text;
        return Json::Value();
    }
    // The answer to one request.
    Json::Value ask(const std::string &request)
    {
        send(request);
        return answer();
    }
    void dropPeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

private:
    LoopbackListener m_listener{1};
    int m_peer = -1;
};
