/*
 * Runs a single-threaded poll loop that carries bytes between the host links and the register, and
 * takes text commands on separate control connections. start must succeed before run, because it
 * opens the descriptors that run waits on. Host bytes go from readFrom into the register, whose
 * frames come back through emit and write, either at once or by way of the timer queue. Control
 * lines go to command, which changes the register's faults and settings, the answer table or the
 * timers. These steps share conns, keyed by descriptor, where a serial tells an accepted
 * connection from an earlier one with the same descriptor.
 */
#include "Server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <csignal>
#include <sstream>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One thread serves the listeners, links and timers, so a blocking call on one descriptor would
// stall the rest.
void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Without raw mode the terminal would echo input, wait for line ends and translate control bytes,
// which breaks binary frames. False when fd is not a terminal.
bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole text must be a decimal number: "12" passes, while "12x" and an empty text fail and
// leave value as it was.
bool toInt(const std::string& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end) return false;
    value = static_cast<int>(v);
    return true;
}

// Takes exactly two bytes, the first one high, so "3432" gives 0x3432.
bool toCode(const std::string& text, uint16_t& code)
{
    Bytes b;
    if (!fromHex(text, b) || b.size() != 2) return false;
    code = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

} // namespace

// The members are built in the order of their declaration, so reg gets *this while conns, timers
// and log do not exist yet. The Register constructor must therefore not call back into its sink.
Server::Server(const ServerOptions& options, AnswerTable& answers)
    : opt(options), table(answers), reg(*this, answers, options.protocol)
{
}

Server::~Server()
{
    for (auto& [fd, c] : conns) ::close(fd);
    if (tcpListener >= 0) ::close(tcpListener);
    if (controlListener >= 0) ::close(controlListener);
    if (ptySlaveKeep >= 0) ::close(ptySlaveKeep);
    // Standard output, the log for the path "-", is not owned and stays open. ownLog is set even
    // when fopen fails, hence the test of both.
    if (log && ownLog) std::fclose(log);
}

// Returns a non-blocking listener on the loopback address, or -1 with error filled in. Port 0 lets
// the system pick a free port, which boundPort then reads back.
int Server::listenOn(int port, std::string& error)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    int one = 1;
    // Lets a restarted emulator bind the same port while connections of the previous run are still
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        // The text is made before the close, which could overwrite errno.
        error = std::string("cannot listen on 127.0.0.1:") + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    setNonBlocking(fd);
    return fd;
}

static int boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// On failure the descriptors opened so far stay in their members, and the destructor closes them.
bool Server::start(std::string& error)
{
    if (!opt.logPath.empty()) {
        if (opt.logPath == "-") {
            log = stdout;
        } else {
            log = std::fopen(opt.logPath.c_str(), "a");
            ownLog = true;
            if (!log) {
                error = "cannot open the log " + opt.logPath + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    // The lines are gathered and printed only once everything is open, so a program that waits for
    // the first line can connect to the control port too.
    std::string lines;
    if (opt.tcp) {
        tcpListener = listenOn(opt.tcpPort, error);
        if (tcpListener < 0) return false;
        lines += "LISTENING " + std::to_string(boundPort(tcpListener)) + "\n";
    }
    if (opt.pty) {
        int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            error = std::string("cannot make a pseudo terminal: ") + std::strerror(errno);
            if (master >= 0) ::close(master);
            return false;
        }
        ptyPath = ptsname(master);
        // The emulator keeps the other end open too, so that the terminal
        // stays up between the host's opens; it is raw from the start.
        ptySlaveKeep = ::open(ptyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ptySlaveKeep >= 0) makeRaw(ptySlaveKeep);
        makeRaw(master);
        setNonBlocking(master);
        // Terminals keep serial 0; accepted connections count from 1.
        conns[master] = Conn{master, false, true, {}, {}};
        lines += "PTY " + ptyPath + "\n";
    }
    if (!opt.device.empty()) {
        int fd = ::open(opt.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot open " + opt.device + ": " + std::strerror(errno);
            return false;
        }
        makeRaw(fd);
        setNonBlocking(fd);
        conns[fd] = Conn{fd, false, true, {}, {}};
        lines += "DEVICE " + opt.device + "\n";
    }
    controlListener = listenOn(opt.controlPort, error);
    if (controlListener < 0) return false;
    lines += "CONTROL " + std::to_string(boundPort(controlListener)) + "\n";
    std::fputs(lines.c_str(), stdout);
    // Standard output is fully buffered when it is a pipe, so without the flush a parent process
    // would wait for these lines in vain.
    std::fflush(stdout);
    return true;
}

// The line stays in the stdio buffer until run flushes the log before its next wait.
void Server::note(const std::string& line)
{
    if (!log) return;
    std::fputs(line.c_str(), log);
    std::fputc('\n', log);
}

void Server::logFrame(const char* direction, const Bytes& wire)
{
    if (!log) return;
    std::string line = direction;
    line += ' ';
    line += toHex(wire);
    note(line);
}

// Returns a copy of the descriptors, so closeNetworkLinks can erase from conns while it walks the
// list.
std::vector<int> Server::hostLinks() const
{
    std::vector<int> out;
    for (const auto& [fd, c] : conns)
        if (!c.control) out.push_back(fd);
    return out;
}

// Entries with equal times keep the order in which they were added, so frames due at the same
// moment are not swapped.
void Server::after(int ms, std::function<void()> action)
{
    timers.emplace(Clock::now() + std::chrono::milliseconds(ms), std::move(action));
}

int Server::nextTimeoutMs() const
{
    if (timers.empty()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timers.begin()->first - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

void Server::runTimers()
{
    // The time is read once, so an action that queues itself again for later waits for another
    // pass instead of holding the loop here.
    const auto now = Clock::now();
    while (!timers.empty() && timers.begin()->first <= now) {
        // The action is taken out and its entry erased before the call, because it may add timers
        // itself and begin() could then be another entry.
        auto action = std::move(timers.begin()->second);
        timers.erase(timers.begin());
        action();
    }
}

// Sends a frame now or after delayMs, whole or in pieces. A link that is unknown now, or gone by
// the time of sending, drops the frame silently.
void Server::emit(int link, Bytes wire, int delayMs, size_t pieceSize, int gapMs)
{
    auto known = conns.find(link);
    if (known == conns.end()) return;
    const unsigned serial = known->second.serial;
    // The descriptor alone is not enough: after a close the system may give the same number to a
    // new connection, which must not receive the old one's frame.
    auto alive = [this, link, serial]() {
        auto it = conns.find(link);
        return it != conns.end() && it->second.serial == serial;
    };
    auto deliver = [this, link, wire = std::move(wire), pieceSize, gapMs, alive]() {
        if (!alive()) return;  // the link went away meanwhile
        // Logged on delivery and not when queued, so a delayed frame appears in the log at the
        // moment it goes out. A split frame is logged once, whole.
        logFrame("TX", wire);
        if (pieceSize == 0 || pieceSize >= wire.size()) {
            write(link, wire.data(), wire.size());
            return;
        }
        // Five bytes with pieceSize 2 and gapMs 10 go out as bytes 0-1 now, 2-3 after 10 ms and 4
        // after 20 ms. Each delay counts from the first piece, so the gaps do not add up.
        for (size_t from = 0, n = 0; from < wire.size(); from += pieceSize, ++n) {
            Bytes piece(wire.begin() + from, wire.begin() + std::min(wire.size(), from + pieceSize));
            if (n == 0) {
                write(link, piece.data(), piece.size());
            } else {
                after(gapMs * static_cast<int>(n), [this, link, piece, alive]() {
                    if (alive()) write(link, piece.data(), piece.size());
                });
            }
        }
    };
    if (delayMs > 0) after(delayMs, std::move(deliver));
    else deliver();
}

// Writes directly only while nothing is pending; otherwise new bytes would overtake older ones.
// What the descriptor does not take is queued, and run then asks for POLLOUT until flush has
// emptied the queue.
void Server::write(int fd, const uint8_t* data, size_t size)
{
    auto it = conns.find(fd);
    if (it == conns.end()) return;
    Conn& c = it->second;
    if (c.pending.empty()) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) n = 0;
        if (static_cast<size_t>(n) == size) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
    c.pending.insert(c.pending.end(), data, data + size);
}

// A partial write removes just the bytes that were taken; after a failed one the queue stays whole
// for the next POLLOUT.
void Server::flush(Conn& c)
{
    if (c.pending.empty()) return;
    ssize_t n = ::write(c.fd, c.pending.data(), c.pending.size());
    if (n > 0) c.pending.erase(c.pending.begin(), c.pending.begin() + n);
}

// Accepts until accept4 fails, which the non-blocking listener does once no connection is waiting.
void Server::acceptOn(int listener, bool control)
{
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        int one = 1;
        // Without this the kernel may merge small writes, and the pieces of a split frame would
        // lose their gaps.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        conns[fd] = Conn{fd, control, false, {}, {}, ++nextSerial};
        if (!control) note("# link " + std::to_string(fd) + " open");
    }
}

void Server::closeConn(int fd)
{
    auto it = conns.find(fd);
    if (it == conns.end()) return;
    if (!it->second.control) {
        // The register hears of the closing while the descriptor is still open and its entry still
        // in conns.
        reg.linkClosed(fd);
        note("# link " + std::to_string(fd) + " closed");
    }
    ::close(fd);
    conns.erase(it);
}

// Control connections are not in hostLinks and terminals are skipped, so both survive a power
// cycle.
void Server::closeNetworkLinks()
{
    dropPending = false;
    for (int fd : hostLinks())
        if (!conns[fd].terminal) closeConn(fd);
}

// Called by run for a descriptor it has just found in conns. Host bytes go to the register as they
// come; control bytes are gathered into lines.
void Server::readFrom(int fd)
{
    uint8_t buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    Conn& c = conns[fd];
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (c.terminal) return;  // the host closed the terminal; it may open it again
        closeConn(fd);
        return;
    }
    if (!c.control) {
        // The storm notes the frame before the register handles it. Outside a storm the extra
        // decoding is spared.
        if (ackStormMs > 0) watchHostFrames(fd, buf, static_cast<size_t>(n));
        reg.receive(fd, buf, static_cast<size_t>(n));
        return;
    }
    c.lineBuffer.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    size_t eol;
    // One read may bring several commands or part of one. Complete lines are answered in turn, and
    // the rest stays in lineBuffer for the next read.
    while ((eol = c.lineBuffer.find('\n')) != std::string::npos) {
        std::string line = c.lineBuffer.substr(0, eol);
        c.lineBuffer.erase(0, eol + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string answer = command(line) + "\n";
        write(fd, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
        // c must not be touched again if its entry has gone from conns.
        if (!conns.count(fd)) return;
    }
}

// Sends one frame, then queues the next tick. With remaining 3 the ticks see 3, 2 and 1 and stop;
// 0 stays 0 and goes on until clear changes the generation.
void Server::floodTick(unsigned generation, uint8_t channel, int intervalMs, int remaining)
{
    if (generation != faultGeneration) return;
    reg.sendUnsolicited(hostLinks(), channel, {0x46, 0x4C, 0x4F, 0x4F, 0x44});  // "FLOOD"
    if (remaining == 1) return;
    after(intervalMs, [this, generation, channel, intervalMs, remaining]() {
        floodTick(generation, channel, intervalMs, remaining > 0 ? remaining - 1 : 0);
    });
}

// The decoder of a link is kept between reads, because a frame may arrive in several. Probe frames
// do not replace the remembered one.
void Server::watchHostFrames(int link, const uint8_t* data, size_t size)
{
    std::vector<Frame50::Frame> frames;
    watchedLinks[link].feed(data, size, frames);
    for (const auto& f : frames)
        if (f.channel != Channel::PROBE) lastHostFrame[link] = {f.id, f.channel};
}

// Acknowledges the last noted frame of the links still open and queues itself again. The interval
// is read anew at each tick, so a changed ackStormMs applies from the next one.
void Server::ackStormTick(unsigned generation)
{
    if (generation != faultGeneration || ackStormMs <= 0) return;
    for (const auto& [link, frame] : lastHostFrame)
        if (conns.count(link)) emit(link, Frame50::build(frame.first, frame.second, 0x40 | Frame50::FLAG_ACK, {}), 0, 0, 0);
    after(ackStormMs, [this, generation]() { ackStormTick(generation); });
}

void Server::run()
{
    // SIGTERM and SIGINT are let through only while the loop waits: one that comes between the
    // test of the stop flag and the wait would otherwise leave the wait without an end.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    // sigprocmask stored the caller's mask in waitMask. The copy is restored at the end, while
    // waitMask loses both signals so that ppoll lets them in.
    const sigset_t outsideMask = waitMask;
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    std::vector<pollfd> fds;
    while (!stopping && !(opt.stopFlag && *opt.stopFlag)) {
        // Rebuilt in each pass, since links come and go. POLLOUT is requested only with output
        // pending: an idle socket is nearly always writable, and the loop would spin.
        fds.clear();
        if (tcpListener >= 0) fds.push_back({tcpListener, POLLIN, 0});
        fds.push_back({controlListener, POLLIN, 0});
        for (const auto& [fd, c] : conns)
            fds.push_back({fd, static_cast<short>(POLLIN | (c.pending.empty() ? 0 : POLLOUT)), 0});
        if (log) std::fflush(log);
        const int timeoutMs = nextTimeoutMs();
        // A timeout of 1500 ms becomes 1 s and 500000000 ns.
        timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        int ready = ::ppoll(fds.data(), fds.size(), timeoutMs < 0 ? nullptr : &timeout, &waitMask);
        // A signal ends the wait with EINTR. The revents are still 0 then, so no descriptor is
        // handled and the loop condition sees the stop flag.
        if (ready < 0 && errno != EINTR) break;
        runTimers();
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == tcpListener) {
                acceptOn(tcpListener, false);
                continue;
            }
            if (p.fd == controlListener) {
                acceptOn(controlListener, true);
                continue;
            }
            // An earlier entry of this pass may have closed this link. The listeners come first in
            // fds, so a descriptor freed here is not accepted anew before the next pass.
            auto it = conns.find(p.fd);
            if (it == conns.end()) continue;
            // Flushing comes before reading, because readFrom may erase the entry that it refers
            // to.
            if (p.revents & POLLOUT) flush(it->second);
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                // A hangup without data on a terminal just means that the other end is closed for
                // now.
                if (it->second.terminal && !(p.revents & POLLIN)) continue;
                readFrom(p.fd);
                // dropLinks only raises the flag, so the links are closed after the register has
                // returned from the call that asked for it.
                if (dropPending) closeNetworkLinks();
            }
        }
    }
    sigprocmask(SIG_SETMASK, &outsideMask, nullptr);
    if (log) std::fflush(log);
}

std::string Server::command(const std::string& line)
{
    const auto w = words(line);
    if (w.empty()) return "ERR empty command";
    // The register's own verbs come first; the ones below are reached only when it returns
    // nothing.
    if (auto answer = reg.control(w)) return *answer;
    const std::string& verb = w[0];
    Faults& f = reg.faults();
    // A missing word gives the fallback and an unreadable one -1, which the callers refuse: "drop"
    // counts 1, "drop 3" counts 3, "drop x" is an error.
    auto count = [&](size_t index, int fallback) {
        int v = fallback;
        if (w.size() > index && !toInt(w[index], v)) v = -1;
        return v;
    };
    if (verb == "drop" || verb == "drop-answer" || verb == "corrupt") {
        int n = count(1, 1);
        if (n < 0) return "ERR count expected";
        (verb == "drop" ? f.dropFrames : verb == "drop-answer" ? f.dropAnswers : f.corrupt) = n;
        return "OK";
    }
    if (verb == "delay") {
        int ms = 0;
        int n = count(2, 1);
        if (w.size() < 2 || !toInt(w[1], ms) || ms < 0 || n < 0) return "ERR usage: delay MS [COUNT]";
        f.delayMs = ms;
        f.delayCount = n;
        return "OK";
    }
    if (verb == "split") {
        int size = 0;
        int gap = count(2, 0);
        int n = count(3, 1);
        if (w.size() < 2 || !toInt(w[1], size) || size < 1 || gap < 0 || n < 0)
            return "ERR usage: split BYTES [GAP_MS] [COUNT]";
        f.splitSize = static_cast<size_t>(size);
        f.splitGapMs = gap;
        f.splitCount = n;
        return "OK";
    }
    if (verb == "transport-error") {
        uint16_t code = 0;
        int n = count(2, 1);
        if (w.size() < 2 || !toCode(w[1], code) || n < 0) return "ERR usage: transport-error CODE [COUNT]";
        f.transportError = code;
        f.transportErrorCount = n;
        return "OK";
    }
    if (verb == "error") {
        // error CHANNEL COMMAND RESULT [COUNT]: the next matching commands answer with RESULT
        int n = count(4, 1);
        if (w.size() < 4 || n < 1) return "ERR usage: error CHANNEL COMMAND RESULT [COUNT]";
        std::string problem;
        // The words are put in the order of a table row: "error A B C 2" adds the row "A B * C"
        // with a count of 2.
        if (!table.addRow(w[1] + " " + w[2] + " * " + w[3], problem, n)) return "ERR " + problem;
        return "OK";
    }
    if (verb == "answer") {
        std::string problem;
        // The row is the raw text after the verb, with its spacing, and not the split words; 6 is
        // the length of "answer".
        if (!table.addRow(line.substr(line.find("answer") + 6), problem)) return "ERR " + problem;
        return "OK";
    }
    if (verb == "send") {
        uint8_t channel = 0;
        Bytes payload;
        if (w.size() < 2 || !AnswerTable::parseChannel(w[1], channel)) return "ERR usage: send CHANNEL HEX";
        std::string hex;
        // The payload may be written with spaces: "46 4C" and "464C" give the same bytes.
        for (size_t i = 2; i < w.size(); ++i) hex += w[i];
        if (!fromHex(hex, payload)) return "ERR payload must be hexadecimal";
        reg.sendUnsolicited(hostLinks(), channel, payload);
        return "OK";
    }
    if (verb == "unknown-result") {
        uint16_t code = 0;
        if (w.size() < 2 || !toCode(w[1], code)) return "ERR usage: unknown-result CODE";
        reg.setUnknownResult(code);
        return "OK";
    }
    if (verb == "id-check") {
        if (w.size() < 2 || (w[1] != "on" && w[1] != "off")) return "ERR usage: id-check on|off";
        reg.setIdCheck(w[1] == "on");
        return "OK";
    }
    if (verb == "reboot") {
        // reboot: the power goes and comes back (the links drop, the document being formed is
        // lost); reboot keep-links: only the restart, on the same links
        if (w.size() > 2 || (w.size() == 2 && w[1] != "keep-links")) return "ERR usage: reboot [keep-links]";
        if (w.size() == 2) reg.reboot();
        else reg.powerCycle();
        return "OK";
    }
    if (verb == "executing") {
        // executing CHANNEL [COUNT]: the next commands of CHANNEL never finish; the thread
        // status of that channel says "still executing" (2;) for a day
        uint8_t channel = 0;
        int n = count(2, 1);
        if (w.size() < 2 || !AnswerTable::parseChannel(w[1], channel) || n < 1)
            return "ERR usage: executing CHANNEL [COUNT]";
        // One day is 86400000 ms, which fits an int. This uses the delay fault, so it replaces the
        // values of an earlier delay command.
        f.delayMs = 24 * 3600 * 1000;
        f.delayCount = n;
        f.delayChannel = channel;
        return "OK";
    }
    if (verb == "flood") {
        // flood CHANNEL INTERVAL_MS [COUNT]: unsolicited frames on CHANNEL, one every
        // INTERVAL_MS, COUNT of them (0: until clear)
        uint8_t channel = 0;
        int interval = 0;
        int n = count(3, 0);
        if (w.size() < 3 || !AnswerTable::parseChannel(w[1], channel) || !toInt(w[2], interval) || interval < 1 || n < 0)
            return "ERR usage: flood CHANNEL INTERVAL_MS [COUNT]";
        // The first frame goes out at once. A second flood runs beside the first, and clear ends
        // both.
        floodTick(faultGeneration, channel, interval, n);
        return "OK";
    }
    if (verb == "drip") {
        // drip GAP_MS [COUNT]: the next register frames go out one byte every GAP_MS
        int gap = 0;
        int n = count(2, 1);
        if (w.size() < 2 || !toInt(w[1], gap) || gap < 1 || n < 0) return "ERR usage: drip GAP_MS [COUNT]";
        // Shares its fields with split, so the later of the two commands counts.
        f.splitSize = 1;
        f.splitGapMs = gap;
        f.splitCount = n;
        return "OK";
    }
    if (verb == "ack-storm") {
        // ack-storm INTERVAL_MS: no answer is sent any more; the last host frame of each link
        // is acknowledged again every INTERVAL_MS (until clear)
        int interval = 0;
        if (w.size() < 2 || !toInt(w[1], interval) || interval < 1) return "ERR usage: ack-storm INTERVAL_MS";
        // A storm already running picks up the new interval by itself; a second chain of ticks
        // would double the acknowledgements.
        const bool running = ackStormMs > 0;
        ackStormMs = interval;
        // About a billion answers, so the count does not run out in practice.
        f.dropAnswers = 1 << 30;
        if (!running) ackStormTick(faultGeneration);
        return "OK";
    }
    if (verb == "clear") {
        f = Faults{};
        // Queued ticks are not removed; they find a different generation and stop. Delayed frames
        // already in the timer queue still go out, and rows added to the answer table stay.
        ++faultGeneration;
        ackStormMs = 0;
        watchedLinks.clear();
        lastHostFrame.clear();
        return "OK";
    }
    if (verb == "disconnect") {
        closeNetworkLinks();
        return "OK";
    }
    if (verb == "stats") {
        const auto& s = reg.stats();
        int links = 0;
        for (const auto& [fd, c] : conns) links += c.control ? 0 : 1;
        return "OK frames_in=" + std::to_string(s.framesIn) + " frames_out=" + std::to_string(s.framesOut) +
               " queries=" + std::to_string(s.queries) + " bad=" + std::to_string(s.badFrames) +
               " links=" + std::to_string(links) + " rows=" + std::to_string(table.size()) +
               " timers=" + std::to_string(timers.size());
    }
    if (verb == "shutdown") {
        // The loop ends only at its next test of the flag, so readFrom still writes the OK.
        stopping = true;
        return "OK";
    }
    return "ERR unknown command " + verb;
}
