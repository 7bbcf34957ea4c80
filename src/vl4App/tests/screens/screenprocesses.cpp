/*
 * Starts an X display and a helper server as child processes, learns from each where it can be
 * reached, and ends them again. Both starts build a list of file actions, pass it to the shared
 * spawn helper, then poll until the child reports its number, exits or runs out of time. The two
 * pid members carry the state: a positive value is a child still to be ended and reaped, -1 means
 * there is none. The watcher gets its own copy of these pids at the fork, so both starts have to
 * come before it.
 */
#include "screenprocesses.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto StartLimit = std::chrono::seconds(30);

// Returns the child's pid, or -1 with the reason in why. The raw pointers refer into argv's
// strings, which outlive the call.
pid_t spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions, std::string& why)
{
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
    const int rc = posix_spawnp(&pid, raw.front(), actions, nullptr, raw.data(), environ);
    if (rc != 0) {
        why = argv.front() + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

// A true result has also reaped the child: its pid may be reused, so callers set theirs to -1 at
// once.
bool exited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void end(pid_t& pid)
{
    // The guard matters: kill() with -1 would signal every process it may reach, and with 0 the
    // whole process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        poll(nullptr, 0, 10);
    }
    pid = -1;
}

} // namespace

ScreenProcesses::~ScreenProcesses()
{
    stop();
}

bool ScreenProcesses::startDisplay(const std::string& logFile)
{
    // Xvfb writes the display number it took to -displayfd once it accepts
    // clients: no guessing of free numbers and no waiting on a clock.
    int fds[2];
    if (pipe(fds) != 0) {
        m_why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Closing the read end comes first because it may itself be descriptor 3, which the next
    // action fills.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing descriptor 1 keeps both output streams at one file offset, so neither overwrites the
    // other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    m_xvfb = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-br"},
                   &actions, m_why);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, read() returns 0 once Xvfb is gone.
    close(fds[1]);
    if (m_xvfb < 0) {
        close(fds[0]);
        return false;
    }
    std::string number;
    const auto deadline = Clock::now() + StartLimit;
    while (Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            // The number may arrive in pieces; only the newline shows that it is complete.
            number.append(buffer, size_t(n));
            if (number.find('\n') != std::string::npos)
                break;
        }
        if (exited(m_xvfb)) {
            m_xvfb = -1;
            break;
        }
    }
    close(fds[0]);
    // For "99\n" end is 2 and the display becomes ":99". The local name hides the function, hence
    // ::end below.
    const size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        m_why = "Xvfb did not report a display (see " + logFile + ")";
        ::end(m_xvfb);
        return false;
    }
    m_display = ":" + number.substr(0, end);
    return true;
}

bool ScreenProcesses::startStandin(const std::string& python, const std::string& script, const std::string& fixture,
                                   const std::string& workDir)
{
    const std::string portFile = workDir + "/standin.port";
    const std::string logFile = workDir + "/standin.log";
    // A file left by an earlier run would otherwise be taken for the new port.
    unlink(portFile.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    m_standin = spawn({python, script, "--port", "0", "--port-file", portFile, "--fixture", fixture}, &actions, m_why);
    posix_spawn_file_actions_destroy(&actions);
    if (m_standin < 0)
        return false;
    const auto deadline = Clock::now() + StartLimit;
    while (Clock::now() < deadline) {
        std::ifstream file(portFile);
        int port = 0;
        // A missing or still empty file fails the extraction and is tried again 20 ms later.
        if (file >> port && port > 0) {
            m_port = port;
            return true;
        }
        if (exited(m_standin)) {
            m_standin = -1;
            m_why = "the cloud stand-in ended (see " + logFile + ")";
            return false;
        }
        poll(nullptr, 0, 20);
    }
    m_why = "the cloud stand-in wrote no port (see " + logFile + ")";
    end(m_standin);
    return false;
}

bool ScreenProcesses::armReaper()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t watcher = fork();
    if (watcher < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (watcher == 0) {
        // The watcher: waits for the end of its parent (the pipe's write end
        // closes with it), then ends the two programs.
        const long open = sysconf(_SC_OPEN_MAX);
        // This also closes the watcher's inherited copy of the write end; while that was open, the
        // read below would never see the end of the pipe.
        for (int fd = 3; fd < (open > 0 ? open : 1024); ++fd) {
            if (fd != fds[0])
                close(fd);
        }
        char byte;
        while (read(fds[0], &byte, 1) != 0 && errno == EINTR) {
        }
        if (m_standin > 0)
            kill(m_standin, SIGTERM);
        if (m_xvfb > 0)
            kill(m_xvfb, SIGTERM);
        // _exit skips the exit handlers and static destructors copied from the parent.
        _exit(0);
    }
    close(fds[0]);
    // Only this process holds the write end; programs it starts later do not.
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
}

void ScreenProcesses::stopStandin()
{
    end(m_standin);
}

void ScreenProcesses::stop()
{
    end(m_standin);
    end(m_xvfb);
}
