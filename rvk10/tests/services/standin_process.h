// A stand-in of tools/ (a Python program) run by a test: started on a free loopback port, its
// control port asked line by line, stopped with the object.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ServicesTest {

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
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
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
