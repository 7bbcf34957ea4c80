// What the rvk10 benchmarks share: the register emulator started on a free loopback port and
// stopped again, where the benchmark and the emulator run, whole reads from a socket, elapsed
// time and the way out on a failure.
#pragma once

#include "benchreport.h"
#include "benchsize.h"
#include <algorithm>
#include <utility>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <csignal>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "emulator_process.h"
#include "utils/logger.h"

namespace bench {

using Clock = std::chrono::steady_clock;

[[noreturn]] inline void fail(const char *name, const char *why)
{
    std::fprintf(stderr, "%s: %s\n", name, why);
    std::exit(1);
}

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The driver's folder (its log configuration and files): a fresh folder of this run, named to
// the driver through RVK10_HOME.
inline std::string driverHome(const char *name)
{
    std::string home = (std::filesystem::temp_directory_path() / "rvk10-bench-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        fail(name, "no temporary folder");
    ::setenv("RVK10_HOME", home.c_str(), 1);
    return home;
}

// The emulator a benchmark started and has not stopped yet (none: null).
inline std::unique_ptr<EmulatorProcess> &runningEmulator()
{
    static std::unique_ptr<EmulatorProcess> emulator;
    return emulator;
}

// Stops the running emulator (at most ten seconds after asking it to, see stopChildProcess).
inline void stopEmulator()
{
    runningEmulator().reset();
}

// The emulator with the given arguments after "--tcp 0", listening (see EmulatorProcess). It
// is stopped at the program's exit as well, so that a benchmark that fails on the way (fail()
// leaves through exit()) leaves none running. One at a time.
inline const EmulatorProcess &startEmulator(const std::vector<std::string> &arguments)
{
    if (runningEmulator())
        fail("emulator", "an emulator is running already");
    static const bool stopAtExit = std::atexit(stopEmulator) == 0;
    if (!stopAtExit)
        fail("emulator", "the emulator could not be set to stop at exit");
    std::vector<std::string> words{"--tcp", "0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    runningEmulator() = std::make_unique<EmulatorProcess>(words);
    if (runningEmulator()->port() == 0)
        fail("emulator", "the emulator did not start or gave no port");
    return *runningEmulator();
}

// The processors the benchmark and the emulator run on.
//
// The scheduler puts two processes that answer each other either on one processor or on two,
// and which it picks differs between a driver, which works between its exchanges, and a bare
// client, which does not: the same exchange then costs about 20 or about 70 microseconds. A
// floor measured in one placement beside a driver measured in the other reads as five times
// what the driver adds. A benchmark whose floor is such a client on the same emulator fixes
// the placement for both sides: the benchmark (with every thread the driver starts) on one of
// the processors it may use, the emulator on another, as a register is a device of its own;
// both on the same one where only one is allowed.
struct Placement {
    int benchmark = -1;
    int emulator = -1;
    // A third processor for a helper process of the benchmark (its system log), -1 when only
    // two or fewer are allowed.
    int spare = -1;
};

// Whether the process (0: the calling thread) now runs on that processor only.
inline bool pinTo(pid_t pid, int processor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    return ::sched_setaffinity(pid, sizeof set, &set) == 0;
}

// Pins the calling thread; to be called before the benchmark starts any thread, so that
// those threads stay on the same processor. The emulator is pinned once started (pinTo).
inline Placement placeApart()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        fail("placement", "the allowed processors are unknown");
    std::vector<int> processors;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &allowed))
            processors.push_back(processor);
    }
    if (processors.empty())
        fail("placement", "no processor allowed");
    const Placement placement{processors.front(), processors.size() > 1 ? processors[1] : processors.front(),
                              processors.size() > 2 ? processors[2] : -1};
    if (!pinTo(0, placement.benchmark))
        fail("placement", "the benchmark could not be pinned");
    std::printf("placement: benchmark on processor %d, emulator on processor %d\n", placement.benchmark,
                placement.emulator);
    return placement;
}

// A bare client connection to the emulator's port, as the floors use it: small writes go at
// once (TCP_NODELAY), and a read waits ten seconds at most (readAll then fails), so that an
// emulator that stops answering ends the benchmark instead of holding it.
inline int connectToEmulator(int port, const char *name)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        fail(name, "no connection for the floor");
    const int one = 1;
    const timeval patience{10, 0};
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0)
        fail(name, "the floor's connection could not be set up");
    return fd;
}

// Reads exactly `size` bytes; false when the peer closed, failed or (on a connection made by
// connectToEmulator) stayed silent past its time.
inline bool readAll(int fd, unsigned char *buffer, std::size_t size)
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

// Writes the driver's log configuration into its folder under home.
inline void writeLogConfiguration(const std::string &home, const std::string &config)
{
    std::filesystem::create_directories(home + "/suite10");
    FILE *file = std::fopen((home + "/suite10/rvk10_log.properties").c_str(), "w");
    if (!file)
        fail("log", "no log configuration");
    std::fputs(config.c_str(), file);
    std::fclose(file);
}

// The driver's log configuration in its folder under home: the library's default one, with the
// given categories lowered from INFO to WARN (no line per command or packet).
inline void configureLog(const std::string &home, const std::vector<std::string> &quietCategories)
{
    std::string config = Rvk10::defaultConfig();
    for (const std::string &category : quietCategories) {
        const std::string line = "log4cpp.category." + category + "=INFO";
        const std::size_t at = config.find(line);
        if (at != std::string::npos)
            config.replace(at, line.size(), "log4cpp.category." + category + "=WARN");
    }
    writeLogConfiguration(home, config);
}

// The system log of the default-log figures. The library's default configuration sends every
// line to the system log as well (its "nslog" appender); here no system log listens (no
// /dev/log), and one that listens may forward what it gets off the machine. So the benchmark
// opens a system log of its own: a UDP socket on 127.0.0.1 at a free port, read by a child
// process (a system log is a process of its own: on a processor of its own where one is
// spare, never on the benchmark's, whose time it would take), and the default
// configuration's "nslog" appender sends there (a RemoteSyslogAppender): the lines of each
// call as few datagrams.
class LocalSyslog {
public:
    // processor: the one the reader runs on (-1: any).
    explicit LocalSyslog(int processor = -1)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            fail("syslog", "no local system log");
        m_port = ntohs(address.sin_port);
        std::fflush(nullptr);
        m_reader = ::fork();
        if (m_reader < 0)
            fail("syslog", "no reader for the local system log");
        if (m_reader == 0) {
            if (processor >= 0)
                pinTo(0, processor);
            // Many datagrams a call, as a system log reads them.
            constexpr unsigned most = 64;
            static char buffers[most][4096];
            iovec parts[most];
            mmsghdr messages[most] = {};
            for (unsigned i = 0; i < most; ++i) {
                parts[i] = {buffers[i], sizeof buffers[i]};
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            while (::recvmmsg(fd, messages, most, MSG_WAITFORONE, nullptr) >= 0) {
            }
            ::_exit(0);
        }
        ::close(fd);
    }
    ~LocalSyslog()
    {
        ::kill(m_reader, SIGTERM);
        ::waitpid(m_reader, nullptr, 0);
    }
    LocalSyslog(const LocalSyslog &) = delete;
    LocalSyslog &operator=(const LocalSyslog &) = delete;

    int port() const { return m_port; }

private:
    int m_port = 0;
    pid_t m_reader = -1;
};

// The driver's log as a venue installs it: the library's default configuration ("FiscalPrinter"
// and "Transport" at INFO to the file and the system log), its system log the benchmark's own.
inline void configureDefaultLog(const std::string &home, const LocalSyslog &syslog)
{
    std::string config = Rvk10::defaultConfig();
    const std::string nslog = "log4cpp.appender.nslog=NSLogAppender\n";
    const std::size_t at = config.find(nslog);
    if (at == std::string::npos)
        fail("log", "the default configuration has no system log");
    config.replace(at, nslog.size(),
                   "log4cpp.appender.nslog=RemoteSyslogAppender\nlog4cpp.appender.nslog.syslogHost=127.0.0.1\n"
                   "log4cpp.appender.nslog.portNumber=" + std::to_string(syslog.port()) + "\n");
    writeLogConfiguration(home, config);
}

// A benchmark's figure beside its floor: the sums of the rounds and the median of the rounds'
// ratios.
struct Figure {
    double value = 0;
    double floor = 0;
    double ratio = 0;
};

// `rounds` turns of the driver's share and the floor's share, so that a change in the
// machine's state between them weighs on both alike.
template <class Driver, class Floor>
Figure inTurns(int rounds, Driver driver, Floor floor)
{
    Figure figure;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double value = driver();
        const double bare = floor();
        figure.value += value;
        figure.floor += bare;
        ratios.push_back(value / bare);
    }
    figure.ratio = median(std::move(ratios));
    return figure;
}

// The name of a line at the size run: "<base><variant>", with "@<size>" when a size was asked for.
inline std::string sizedName(const char *base, const char *variant, int size)
{
    return sizeAsked(base) ? std::string(base) + variant + "@" + std::to_string(size) : std::string(base) + variant;
}

inline void printBench(const std::string &name, const Figure &figure, double goal)
{
    benchLine(name.c_str(), figure.value, figure.floor, "ms", goal, figure.ratio);
}

}
