// The web client against an HTTP server of the test on the loopback interface.
#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_listener.h"
#include "utils/exception.h"
#include "utils/web_client.h"

namespace {

// Accepts one connection on 127.0.0.1 (a free port of the OS), keeps the request and answers.
class OneShotServer {
public:
    explicit OneShotServer(std::string answer) : m_answer(std::move(answer))
    {
        m_request = std::async(std::launch::async, [this] { return serve(); });
    }
    ~OneShotServer() { m_listener.close(); }

    std::string host() const { return "127.0.0.1:" + std::to_string(m_listener.port()); }
    std::string request() { return m_request.get(); }

private:
    std::string serve()
    {
        const int client = m_listener.accept();
        if (client < 0)
            return {};
        std::string request;
        char block[1024];
        for (;;) {
            const std::size_t headersEnd = request.find("\r\n\r\n");
            if (headersEnd != std::string::npos) {
                const std::size_t at = request.find("Content-Length: ");
                const std::size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                if (request.size() >= headersEnd + 4 + length)
                    break;
            }
            const ssize_t n = ::recv(client, block, sizeof block, 0);
            if (n <= 0)
                break;
            request.append(block, static_cast<std::size_t>(n));
        }
        ::send(client, m_answer.data(), m_answer.size(), 0);
        ::close(client);
        return request;
    }

    std::string m_answer;
    LoopbackListener m_listener;
    std::future<std::string> m_request;
};

}

TEST(WebClient, PostsJsonAndReadsTheAnswer)
{
    EXPECT_EQ(Rvk10::Web::Response().code(), -1);
    OneShotServer server("HTTP/1.1 201 Created\r\nContent-Length: 7\r\nConnection: close\r\n\r\nanswer!");
    std::unique_ptr<Rvk10::Web::WebClient> client(Rvk10::Web::WebClient::create());
    ASSERT_TRUE(client->init());
    const Rvk10::Web::Response response = client->postJson(server.host(), "/static", "{\"a\":1}", false);
    EXPECT_EQ(response.code(), 201);
    EXPECT_EQ(response.body(), "answer!");
    const std::string request = server.request();
    EXPECT_EQ(request.rfind("POST /static HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("User-Agent: ORBEK KMV10/10.10.8.0\r\n"), std::string::npos);
    EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos);
    EXPECT_NE(request.find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 7), "{\"a\":1}");
}

TEST(WebClient, CancelledOrUnreachable)
{
    std::unique_ptr<Rvk10::Web::WebClient> client(Rvk10::Web::WebClient::create());
    int closedPort;
    {
        OneShotServer probe("");
        closedPort = std::stoi(probe.host().substr(10));
        std::unique_ptr<Rvk10::Web::WebClient> wake(Rvk10::Web::WebClient::create());
        wake->postJson(probe.host(), "/", "{}", false);
    }
    // A server that cannot be reached: status 0 and no body, nothing thrown.
    const Rvk10::Web::Response unreachable = client->postJson("127.0.0.1:" + std::to_string(closedPort), "/", "{}", false);
    EXPECT_EQ(unreachable.code(), 0);
    EXPECT_EQ(unreachable.body(), "");
    client->cancel();
    try {
        client->postJson("127.0.0.1:1", "/", "{}", false);
        FAIL();
    } catch (const Rvk10::Utils::Exception &e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(e.description(), L"");
    }
}

TEST(WebClient, ServerErrorsAndAnEmptyBody)
{
    OneShotServer failing("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops");
    std::unique_ptr<Rvk10::Web::WebClient> client(Rvk10::Web::WebClient::create());
    const Rvk10::Web::Response response = client->postJson(failing.host(), "/static", "", false);
    EXPECT_EQ(response.code(), 500);
    EXPECT_EQ(response.body(), "oops");
    EXPECT_NE(failing.request().find("Content-Length: 0\r\n"), std::string::npos);
}
