#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct pollfd;

namespace emu {

// The control interface: a TCP listener on the loopback address; each line a
// client sends is one command, answered with zero or more lines and a last line
// "OK" or "ERR <text>".
class ControlServer {
public:
    using Handler = std::function<bool(const std::string& line, std::vector<std::string>& reply, std::string& error)>;

    ~ControlServer();
    bool listen(const std::string& address, int port, std::string& error);
    int port() const { return m_port; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    void addPollFds(std::vector<pollfd>& fds) const;
    // Serves the descriptors that poll marked; returns true when a client asked to quit.
    bool serve(const std::vector<pollfd>& fds);
    bool quitRequested() const { return m_quit; }

private:
    struct Client {
        std::string input;
        std::string output;
    };
    void handleLine(Client& client, const std::string& line);

    int m_listener = -1;
    int m_port = 0;
    std::map<int, Client> m_clients;
    Handler m_handler;
    bool m_quit = false;
};

} // namespace emu
