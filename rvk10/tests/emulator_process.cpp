/*
 * Runs the register emulator as a child process and gives tests a way to reach it. The constructor
 * spawns it with its standard output on a pipe and reads the lines that name its ports and pseudo
 * terminal; the settings texts are built from these. Control commands travel over a loopback TCP
 * link that is opened by the first command and kept for the next ones. The process id and the link
 * descriptor are -1 while there is none, which is what the destructor and kill() go by.
 */
#include "emulator_process.h"

#include "child_stop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::string EmulatorProcess::executable()
{
    return RVK10_EMULATOR;
}

EmulatorProcess::EmulatorProcess(const std::vector<std::string> &arguments)
{
    // When no pipe can be made the members keep their defaults, so started() is false and the
    // destructor has nothing to stop.
    int out[2];
    if (::pipe(out) != 0)
        return;
    std::vector<std::string> words{executable()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, so words must stay unchanged until the spawn is
    // done.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end goes as well: while it is open, a child that exits early would never
    // show as end of file below.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        // After a failed spawn the value of m_pid is unspecified, and the destructor would stop
        // whatever process it names.
        m_pid = -1;
        ::close(out[0]);
        return;
    }
    // The emulator says where it listens, the control port last. An emulator that says
    // nothing within the time is no emulator: it is stopped, and started() is false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(StartSeconds);
    std::string text;
    bool told = false;
    while (!told) {
        // Computed anew in each round, so that many short waits together still end at the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{out[0], POLLIN, 0};
        if (left.count() <= 0)
            break;
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue; // a signal is no answer: wait on, up to the deadline
        if (ready <= 0)
            break;
        char c = 0;
        const ssize_t got = ::read(out[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            break;
        // Bytes beyond 512 in a line are dropped, but reading goes on to its line end.
        if (c != '\n') {
            if (c != '\r' && text.size() < 512)
                text.push_back(c);
            continue;
        }
        // rfind at position 0 tests the prefix only; "LISTENING 5555" gives port 5555 from offset
        // 10.
        if (text.rfind("LISTENING ", 0) == 0)
            m_port = std::atoi(text.c_str() + 10);
        else if (text.rfind("PTY ", 0) == 0)
            m_pty = text.substr(4);
        else if (text.rfind("CONTROL ", 0) == 0) {
            m_controlPort = std::atoi(text.c_str() + 8);
            told = true;
        }
        text.clear();
    }
    ::close(out[0]);
    if (!told) {
        m_port = 0;
        m_pty.clear();
        stopChildProcess(m_pid);
        m_pid = -1;
    }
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
    // waitpid reaps the killed child, and -1 keeps the destructor from stopping the same id again.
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
        // An answer waits ten seconds at most (the read below then ends with what it has).
        const timeval patience{10, 0};
        ::setsockopt(m_control, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        if (::connect(m_control, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_control);
            // Back to -1, so the next command tries to connect again.
            m_control = -1;
            return "ERR no control link";
        }
    }
    const std::string line = command + "\n";
    // MSG_NOSIGNAL turns a link closed by the emulator into an error return; SIGPIPE would end the
    // test program.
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
