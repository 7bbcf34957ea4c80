// The counterparts the service tests talk to: a stand-in of tools/ (a Python program) run by a
// test, and the loopback server the in-process stand-ins are built on.
#pragma once

#include "../child_stop.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ServicesTest {

// A TCP server of a test on a loopback address: one thread accepts the connections one after
// another and hands each to `serve`, then closes it. The object's end wakes the thread (the
// listener and the connection being served are shut down) and joins it, so a stand-in declares
// its server last, after everything `serve` uses.
class LoopbackServer {
public:
    // Serves one accepted connection; `connection` counts them from 1.
    using Serve = std::function<void(int client, int connection)>;

    // Port 0 takes a free port of the system; false from listening() when the address is taken.
    explicit LoopbackServer(Serve serve, int backlog = 4, const char *address = "127.0.0.1", int port = 0)
        : m_serve(std::move(serve))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address, &bound.sin_addr);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&bound), sizeof bound) != 0
            || ::listen(m_listener, backlog) != 0) {
            ::close(m_listener);
            m_listener = -1;
            return;
        }
        socklen_t length = sizeof bound;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length);
        m_port = ntohs(bound.sin_port);
        m_thread = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        if (m_listener >= 0)
            ::shutdown(m_listener, SHUT_RDWR);
        dropClient();
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    bool listening() const { return m_listener >= 0; }
    int port() const { return m_port; }
    int connections() const { return m_connections; }
    // Shuts the connection being served down (the client sees its peer gone).
    void dropClient()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
    }

    // Reads exactly `size` bytes; false when the peer closes or fails first.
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

private:
    void acceptLoop()
    {
        while (!m_stop) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = client;
            }
            m_serve(client, ++m_connections);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = -1;
            }
            ::close(client);
        }
    }

    Serve m_serve;
    int m_listener = -1;
    int m_port = 0;
    int m_client = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::thread m_thread;
};

class StandInProcess {
public:
    StandInProcess(const std::string &script, const std::vector<std::string> &arguments)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::vector<std::string> words{"python3", script, "--port", "0"};
            words.insert(words.end(), arguments.begin(), arguments.end());
            std::vector<char *> argv;
            for (std::string &word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        FILE *lines = ::fdopen(out[0], "r");
        char line[256];
        while (lines && std::fgets(line, sizeof line, lines)) {
            const std::string text(line);
            if (text.rfind("CONTROL ", 0) == 0)
                m_controlPort = std::stoi(text.substr(8));
            if (text.rfind("LISTENING ", 0) == 0) {
                m_port = std::stoi(text.substr(10));
                break;
            }
        }
        m_output = lines;
    }
    ~StandInProcess()
    {
        if (m_control >= 0)
            ::close(m_control);
        if (m_pid > 0)
            stopChildProcess(m_pid);
        if (m_output)
            std::fclose(m_output);
    }
    StandInProcess(const StandInProcess &) = delete;
    StandInProcess &operator=(const StandInProcess &) = delete;

    bool started() const { return m_port > 0 && m_controlPort > 0; }
    int port() const { return m_port; }
    // One control command: its answer lines, the closing "OK" or "ERR ..." last.
    std::vector<std::string> control(const std::string &command)
    {
        if (m_control < 0) {
            m_control = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(m_controlPort));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            timeval wait{10, 0};
            ::setsockopt(m_control, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            ::connect(m_control, reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
        const std::string line = command + "\n";
        ::send(m_control, line.data(), line.size(), MSG_NOSIGNAL);
        std::vector<std::string> answer;
        std::string current;
        char c = 0;
        while (::recv(m_control, &c, 1, 0) == 1) {
            if (c != '\n') {
                current.push_back(c);
                continue;
            }
            answer.push_back(current);
            if (current == "OK" || current.rfind("ERR", 0) == 0)
                break;
            current.clear();
        }
        return answer;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    int m_controlPort = 0;
    int m_control = -1;
    FILE *m_output = nullptr;
};

}
