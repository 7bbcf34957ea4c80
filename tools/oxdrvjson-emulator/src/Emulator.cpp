/*
 * Runs the emulated register behind a TCP, TLS or terminal transport, with a control interface
 * beside it. start() must succeed before run(), since it makes the register, the device and the
 * listening descriptors that the loop uses. run() is one poll loop: it waits for the descriptors
 * and the nearest deadline, serves the connections, then a pending reboot, then the control side.
 * All connections share one Device, and control() changes the same register, faults and command
 * record, so a control command affects the connections already open. Connections are destroyed
 * only at points where the loop no longer holds pointers to them.
 */
#include "Emulator.h"

#include "EmbeddedData.h"
#include "FdLink.h"
#include "TlsLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

namespace {
// The handler does nothing but set this flag, because little else is allowed inside a signal
// handler; run() tests it at the top of each round.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// Raw mode turns off echo, line editing and newline translation, so binary frames pass unchanged.
// A descriptor whose settings cannot be read is left as it is.
void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
}
} // namespace

Emulator::Emulator(const EmulatorOptions& options) : m_options(options) {}

Emulator::~Emulator()
{
    // The connections go first, while the device they refer to and the TLS context given to their
    // links still exist.
    m_connections.clear();
    m_terminal.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_terminalSlave >= 0)
        ::close(m_terminalSlave);
    if (m_tls)
        SSL_CTX_free(m_tls);
}

bool Emulator::start(std::string& error)
{
    // The tables and texts are loaded before the Register is made from them, and a failure here
    // ends the start before any port is opened.
    if (!m_tables.load(kDeviceTablesText, error) || !m_errors.load(kErrorTextsText, error))
        return false;
    if (!m_log.open(m_options.logFile, error) || !m_record.open(m_options.recordFile, error))
        return false;
    m_record.setQuiet(m_options.quiet);
    for (const std::string& spec : m_options.faults)
        if (!m_faults.add(spec, error))
            return false;
    m_register = std::make_unique<Register>(m_options, m_tables, m_errors);
    m_device = std::make_unique<Device>(*m_register, m_faults, m_record, m_log);
    m_control.setHandler([this](const std::string& line, std::vector<std::string>& reply, std::string& err) {
        return control(line, reply, err);
    });
    if (!m_control.listen(m_options.bind, m_options.controlPort, error))
        return false;

    // Besides the two stop signals, SIGPIPE is ignored: a write to a peer that has gone then fails
    // with EPIPE instead of ending the process.
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::printf("CONTROL %d\n", m_control.port());
    if (m_options.transport == EmulatorOptions::Transport::Pty) {
        if (!openTerminal(error))
            return false;
    } else {
        if (m_options.transport == EmulatorOptions::Transport::Tls) {
            m_tls = SSL_CTX_new(TLS_server_method());
            if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls, m_options.certFile.c_str()) != 1
                || SSL_CTX_use_PrivateKey_file(m_tls, m_options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1
                || SSL_CTX_check_private_key(m_tls) != 1) {
                // ERR_get_error takes the oldest queued error, so the message tells of the first
                // failure rather than a later consequence.
                char text[256];
                ERR_error_string_n(ERR_get_error(), text, sizeof text);
                error = std::string("TLS certificate or key: ") + text;
                return false;
            }
            // The sockets do not block, so a write may be taken in part or have to be repeated.
            // These modes let SSL_write report a partial write and accept the rest from a buffer
            // that has moved; by default a retry must pass the same address.
            SSL_CTX_set_mode(m_tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
        if (!listenTcp(error))
            return false;
    }
    // Output to a pipe is buffered in full, so without this flush a parent process waiting for the
    // port lines would not see them while the loop runs.
    std::fflush(stdout);
    return true;
}

bool Emulator::listenTcp(std::string& error)
{
    const bool v6 = m_options.bind == "::1";
    m_listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Lets a restarted emulator bind the same port while connections of the previous run are still
    // in TIME_WAIT.
    int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int rc;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(m_options.port));
        a.sin6_addr = in6addr_loopback;
        rc = ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(m_options.port));
        ::inet_pton(AF_INET, m_options.bind == "localhost" ? "127.0.0.1" : m_options.bind.c_str(), &a.sin_addr);
        rc = ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0 || ::listen(m_listener, 16) != 0) {
        error = "cannot listen: " + std::string(std::strerror(errno));
        return false;
    }
    // With port 0 the system picks a free port, so the number to print is read back from the
    // socket and not taken from the options.
    sockaddr_storage s{};
    socklen_t len = sizeof s;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&s), &len);
    int port = s.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&s)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&s)->sin_port);
    std::printf("LISTENING %d\n", port);
    return true;
}

bool Emulator::openTerminal(std::string& error)
{
    int fd;
    std::string path;
    if (m_options.ptyPath.empty()) {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the process, which
        // would tie its hang-up and interrupt signals to the emulator.
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
            error = "cannot make a pty: " + std::string(std::strerror(errno));
            return false;
        }
        path = ::ptsname(fd);
        // Holding the other side open keeps the pty from hanging up while no host has it open.
        m_terminalSlave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_terminalSlave < 0) {
            error = "cannot open " + path;
            return false;
        }
        makeRaw(m_terminalSlave);
    } else {
        path = m_options.ptyPath;
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        makeRaw(fd);
    }
    // The terminal takes its id from the same counter as the network connections, so an id names
    // one connection whatever the transport.
    m_terminal = std::make_unique<Connection>(m_nextId++, std::make_unique<FdLink>(fd, true, "pty " + path), *m_device, m_options);
    std::printf("PTY %s\n", path.c_str());
    return true;
}

void Emulator::accept()
{
    // The listener does not block, so this takes every connection waiting in the queue and leaves
    // when accept4 has no more to give.
    while (true) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Sends short answers at once instead of holding them back until earlier data is
        // acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char host[64] = "?";
        int port = 0;
        if (peer.ss_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&peer);
            ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
            port = ntohs(a->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&peer);
            ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
            port = ntohs(a->sin6_port);
        }
        std::string description = std::string(m_tls ? "tls " : "tcp ") + host + ":" + std::to_string(port);
        std::unique_ptr<Link> link;
        if (m_tls)
            link = std::make_unique<TlsLink>(fd, m_tls, description);
        else
            link = std::make_unique<FdLink>(fd, false, description);
        // Ids are counted up and not reused, so an id kept for later erasure cannot mean a newer
        // connection.
        int id = m_nextId++;
        m_connections[id] = std::make_unique<Connection>(id, std::move(link), *m_device, m_options);
    }
}

int Emulator::run()
{
    // SIGTERM and SIGINT are let through only while the loop waits: one that comes between the
    // test of the stop flag and the wait would otherwise leave the wait without an end.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigset_t waitMask;
    ::sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    // The mask from before the block is kept whole for restoring at the end, since the two signals
    // are removed from waitMask next.
    const sigset_t outsideMask = waitMask;
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    std::vector<pollfd> fds;
    // Matches the connection part of fds entry by entry. The layout of fds is the listener if
    // there is one, the terminal if there is one, the network connections, then the control
    // descriptors from controlFrom on.
    std::vector<Connection*> order;
    while (!g_stop && !m_control.quitRequested()) {
        Clock::time_point now = Clock::now();
        fds.clear();
        order.clear();
        std::optional<Clock::time_point> wake;
        auto consider = [&](Connection& c) {
            fds.push_back({c.fd(), c.pollEvents(now), 0});
            order.push_back(&c);
            auto d = c.deadline();
            if (d && (!wake || *d < *wake))
                wake = d;
        };
        if (m_listener >= 0)
            fds.push_back({m_listener, POLLIN, 0});
        if (m_terminal)
            consider(*m_terminal);
        for (auto& c : m_connections)
            consider(*c.second);
        const size_t controlFrom = fds.size();
        m_control.addPollFds(fds);
        int timeout = -1;
        if (wake) {
            // The cast drops the fraction, so 2.7 ms becomes 2 and the added one makes it 3;
            // without it the loop would wake just before the deadline and spin. A deadline already
            // past gives 0, and no deadline at all leaves -1, a wait without limit.
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wake - now).count();
            timeout = ms <= 0 ? 0 : static_cast<int>(ms + 1);
        }
        timespec wait{timeout / 1000, (timeout % 1000) * 1000000L};
        int n = ::ppoll(fds.data(), fds.size(), timeout < 0 ? nullptr : &wait, &waitMask);
        // An interrupted wait goes on through the round with no events set, and the loop condition
        // then sees the stop flag.
        if (n < 0 && errno != EINTR)
            break;
        // The wait may have been long, so the timers below are judged by a fresh time.
        now = Clock::now();
        size_t i = 0;
        if (m_listener >= 0) {
            // Connections accepted here are not in order or fds yet; they are polled from the next
            // round on.
            if (fds[i].revents & POLLIN)
                accept();
            ++i;
        }
        std::vector<int> gone;
        for (Connection* c : order) {
            const pollfd& p = fds[i++];
            bool alive = true;
            // Poll reports hang-ups and errors without being asked. They go the way of a read,
            // whose result tells whether the connection lives on.
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                alive = c->onReadable(now);
            if (alive && (p.revents & POLLOUT))
                alive = c->onWritable(now);
            if (alive) {
                c->onTimer(now);
                alive = !c->closing();
            }
            if (!alive) {
                // The terminal is the sole link of its transport, so losing it ends the run with
                // code 1, while a lost network connection is just removed.
                if (c == m_terminal.get()) {
                    std::fprintf(stderr, "the terminal is gone\n");
                    return 1;
                }
                gone.push_back(c->id());
            }
        }
        // Erased after the walk, because order holds plain pointers to these connections.
        for (int id : gone)
            m_connections.erase(id);
        // A reboot raised by a command waits until all connections of the round are served, since
        // powerCycle() destroys them.
        if (m_device->takeReboot())
            powerCycle();
        // The control side gets back just the entries that addPollFds() appended. It is served
        // last because commands such as disconnect destroy connections that order still points to.
        std::vector<pollfd> controlFds(fds.begin() + static_cast<std::ptrdiff_t>(controlFrom), fds.end());
        m_control.serve(controlFds);
        m_log.flush();
    }
    ::sigprocmask(SIG_SETMASK, &outsideMask, nullptr);
    m_log.flush();
    return 0;
}

void Emulator::powerCycle()
{
    // The listener and the control side stay open, so hosts can connect again. The register is not
    // touched here; the control command reboot calls lostPower() on it first.
    m_log.note(0, "reboot: the connections drop");
    m_connections.clear();
    if (m_terminal)
        m_terminal->restart();
}

bool Emulator::control(const std::string& line, std::vector<std::string>& reply, std::string& error)
{
    // The line must hold at least one word. Commands that also test the number of words fall
    // through to the unknown-command error when it does not fit, as "table 1 2" does.
    std::vector<std::string> w = splitWords(line);
    const std::string& cmd = w[0];
    std::vector<std::string> rest(w.begin() + 1, w.end());
    if (cmd == "ping")
        return true;
    // Must come before the general fault branch: a reboot is armed in the register's memory and
    // not in the fault plan.
    if (cmd == "fault" && !rest.empty() && rest[0] == "reboot") {
        auto refused = m_register->memory().arm(std::vector<std::string>(rest.begin() + 1, rest.end()));
        if (refused)
            error = *refused;
        return !refused;
    }
    if (cmd == "fault") {
        // Passes on the text after the word as it was typed, spacing included, and not the split
        // words.
        std::string spec = line.substr(line.find("fault") + 5);
        return m_faults.add(spec, error);
    }
    if (cmd == "faults") {
        reply = m_faults.describe();
        return true;
    }
    if (cmd == "clear-faults") {
        // Faults live in two places, the plan and the register's memory, so both are cleared.
        m_faults.clear();
        m_register->memory().disarm();
        return true;
    }
    if (cmd == "documents") {
        reply = m_register->memory().lines();
        return true;
    }
    if (cmd == "reboot") {
        m_register->lostPower();
        powerCycle();
        return true;
    }
    if (cmd == "mute" || cmd == "unmute") {
        m_faults.setMuted(cmd == "mute");
        return true;
    }
    if (cmd == "commands") {
        // Stays 0 unless the command has the form "commands since N".
        uint64_t since = 0;
        if (rest.size() == 2 && rest[0] == "since" && !parseNumber(rest[1], since)) {
            error = "commands [since N]";
            return false;
        }
        reply = m_record.since(since);
        return true;
    }
    if (cmd == "last-seq") {
        reply.push_back(std::to_string(m_record.last()));
        return true;
    }
    if (cmd == "clear-commands") {
        m_record.clear();
        return true;
    }
    if (cmd == "state") {
        reply = m_register->stateLines();
        return true;
    }
    if (cmd == "set")
        return m_register->set(rest, error);
    if (cmd == "paper") {
        reply = m_register->paper();
        return true;
    }
    if (cmd == "clear-paper") {
        m_register->clearPaper();
        return true;
    }
    if (cmd == "ofd") {
        reply = m_register->ofdLines();
        return true;
    }
    if (cmd == "table" && rest.size() == 3) {
        uint64_t t = 0, r = 0, f = 0;
        // The ranges are tested before the casts, because 257 cut to one byte would read table 1.
        if (!parseNumber(rest[0], t) || !parseNumber(rest[1], r) || !parseNumber(rest[2], f) || t > 255 || r > 65535
            || f > 255 || !m_tables.field(static_cast<uint8_t>(t), static_cast<uint8_t>(f))) {
            error = "no such cell";
            return false;
        }
        reply.push_back(m_tables.cellAsText(static_cast<uint8_t>(t), static_cast<uint16_t>(r), static_cast<uint8_t>(f)));
        return true;
    }
    if (cmd == "connections") {
        for (auto& c : m_connections)
            reply.push_back("c" + std::to_string(c.first) + " " + c.second->describe());
        if (m_terminal)
            reply.push_back("c" + std::to_string(m_terminal->id()) + " " + m_terminal->describe());
        return true;
    }
    // Unlike reboot, this leaves the register's state and the terminal alone.
    if (cmd == "disconnect") {
        m_connections.clear();
        return true;
    }
    error = "unknown command " + cmd;
    return false;
}

} // namespace emu
