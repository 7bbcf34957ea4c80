#include "emulator_process.h"

#include "child_stop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::string EmulatorProcess::executable()
{
    return RVK10_EMULATOR;
}

EmulatorProcess::EmulatorProcess(const std::vector<std::string> &arguments)
{
    int out[2];
    if (::pipe(out) != 0)
        return;
    std::vector<std::string> words{executable()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        m_pid = -1;
        ::close(out[0]);
        return;
    }
    FILE *lines = ::fdopen(out[0], "r");
    char line[512];
    while (std::fgets(line, sizeof line, lines)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text.rfind("LISTENING ", 0) == 0)
            m_port = std::stoi(text.substr(10));
        else if (text.rfind("PTY ", 0) == 0)
            m_pty = text.substr(4);
        else if (text.rfind("CONTROL ", 0) == 0) {
            m_controlPort = std::stoi(text.substr(8));
            break;
        }
    }
    std::fclose(lines);
}

EmulatorProcess::~EmulatorProcess()
{
    if (m_control >= 0)
        ::close(m_control);
    if (m_pid > 0)
        stopChildProcess(m_pid);
}

void EmulatorProcess::kill()
{
    if (m_control >= 0)
        ::close(m_control);
    m_control = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

long EmulatorProcess::commandsReceived()
{
    const std::string stats = control("stats");
    const std::size_t at = stats.find("queries=");
    return at == std::string::npos ? -1 : std::strtol(stats.c_str() + at + 8, nullptr, 10);
}

std::string EmulatorProcess::control(const std::string &command)
{
    if (m_control < 0) {
        m_control = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_controlPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_control, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_control);
            m_control = -1;
            return "ERR no control link";
        }
    }
    const std::string line = command + "\n";
    if (::send(m_control, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return "ERR send";
    std::string answer;
    char c;
    while (::recv(m_control, &c, 1, 0) == 1 && c != '\n')
        answer.push_back(c);
    return answer;
}

std::string EmulatorProcess::tcpSettings(int model) const
{
    return "{\"Model\": " + std::to_string(model) + ", \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": " +
           std::to_string(m_port) + "}";
}

std::string EmulatorProcess::serialSettings(int model) const
{
    return "{\"Model\": " + std::to_string(model) + ", \"Port\": 0, \"ComFile\": \"" + m_pty + "\", \"BaudRate\": 115200}";
}
