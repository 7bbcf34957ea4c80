/*
 * Starts a helper program for a test, learns from its standard output how to reach it, and talks
 * to it over a local TCP connection. The constructor of ChildProcess returns once the expected
 * "key value" lines have been printed or the start has failed, and value() then hands out what
 * they said, such as a port for LineControl. LineControl sends one command at a time and reads
 * lines up to the closing OK or ERR. The destructors stop the process, close the descriptors and
 * remove the temporary directory.
 */
#include "support/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace oxtest {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& expect)
{
    // Both ends close on exec, but the copy that dup2 makes as the child's standard output does
    // not carry that flag and stays open.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // Built before the fork, so the child allocates nothing before exec. The pointers refer to the
    // strings of argv, and execvp needs the null at the end.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The counterpart ends with the test, also when the test is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; the changed parent id
        // reveals that case.
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Stored before the check for a failed fork, so the destructor closes it in that case too.
    out_ = pipeFds[0];
    if (pid_ < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    std::string line;
    std::size_t found = 0;
    while (found < expect.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        // End of output means the child has gone, for example after a failed exec, so the wait
        // ends well before the 30 seconds.
        if (n <= 0)
            break;
        output_.append(buffer, static_cast<std::size_t>(n));
        // The output is scanned from its start after each read, so a line cut between two reads is
        // seen once it is whole. The check of values_ keeps a key from being counted again, and
        // its first value stays.
        std::size_t start = 0;
        for (std::size_t nl; (nl = output_.find('\n', start)) != std::string::npos; start = nl + 1) {
            const std::string l = output_.substr(start, nl - start);
            const auto space = l.find(' ');
            if (space == std::string::npos)
                continue;
            const std::string key = l.substr(0, space);
            if (!values_.count(key)) {
                values_[key] = l.substr(space + 1);
                for (const auto& e : expect)
                    if (e == key)
                        ++found;
            }
        }
    }
    // With nothing expected the loop does not run, and a successful fork is enough.
    started_ = found == expect.size();
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // 100 waits of 20 ms give the child about 2 seconds to end by itself before SIGKILL.
        // Setting pid_ to -1 records that it has been reaped.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::usleep(20000);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (out_ >= 0)
        ::close(out_);
}

std::string ChildProcess::value(const std::string& key) const
{
    const auto found = values_.find(key);
    if (found == values_.end())
        throw std::runtime_error("the counterpart printed no " + key + " line; output: " + output_);
    return found->second;
}

LineControl::LineControl(int port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot reach the control interface");
}

LineControl::~LineControl()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Returns the lines before OK: "a=1", "b=2", "OK" gives the first two. An ERR line is returned
// alone, without the lines before it, so a caller that cares must look for it. Silence for 20
// seconds or a closed connection throws.
std::vector<std::string> LineControl::send(const std::string& command)
{
    const std::string line = command + "\n";
    // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE that would
    // end the test program.
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("control write failed");
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t nl;
        // pending_ is a member, so an incomplete line waits here for its remaining bytes.
        while ((nl = pending_.find('\n')) != std::string::npos) {
            std::string l = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            if (l == "OK")
                return lines;
            if (l.rfind("ERR", 0) == 0)
                return {l};
            lines.push_back(l);
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    throw std::runtime_error("no answer to control command " + command);
}

std::string LineControl::joined(const std::string& command)
{
    std::string out;
    for (const auto& l : send(command))
        out += l + "\n";
    return out;
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so the string must be writable and is copied to path_
    // only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "oxdrvjson-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace oxtest
