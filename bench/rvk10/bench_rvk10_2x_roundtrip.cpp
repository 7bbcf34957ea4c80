// Benchmark rvk10-2x-roundtrip: 10,000 status requests (command 3Fh) of the protocol 2.x
// device to the register emulator's 2.x mode over loopback TCP. Each request is a task of
// the register's queue: the add packet goes out, the result comes back, and the ack packet
// goes out (its reply is read at the start of the next request, as the driver does).
//
// Floor, measured in the same run against the same emulator: the same packets built with the
// link's own framing (its frame, add flag and password functions), with transport and task
// ids advancing as the driver's do, written over a bare loopback TCP connection; each answer
// frame is read whole (its length read, its escapes counted), nothing else.
//
// The figure is taken twice against the same floor: with the driver's log as a venue installs
// it (the library's default configuration, its system log one of the benchmark's own, see
// bench::LocalSyslog: every exchange writes its lines to the file and the system log), and
// with the log configured as the floor logs (nothing per packet). The driver and the floor take
// turns, 500 requests at a time (twenty turns of the default 10,000), each on its own
// connection; each ratio is the median of the rounds' ratios.
//
// Last lines: BENCH rvk10-2x-roundtrip-defaultlog: <ms> ms floor <ms> ms ratio <r> goal <= 1.5
//             BENCH rvk10-2x-roundtrip: <ms> ms floor <ms> ms ratio <r> goal <= 1.5

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "bench_emulator.h"
#include "utils/log_batch.h"
#include "fiscal_printer/settings.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "transports/tcp_port.h"
#include "utils/logger.h"

namespace {

using namespace Rvk10::FiscalPrinter::Orbek;
using Clock = bench::Clock;
using Bytes = std::vector<std::uint8_t>;

const int Exchanges = bench::benchSize("rvk10-2x-roundtrip", 10000);
constexpr int Warmup = 500;
const int Rounds = bench::turnsOf(Exchanges, 500);
// With the log a venue installs.
constexpr double DefaultLogGoal = 1.5;
constexpr double Goal = 1.5;
constexpr std::uint8_t StatusCommand = 0x3F;
constexpr std::uint8_t Add = 0xC1;
constexpr std::uint8_t Ack = 0xC2;
constexpr std::uint8_t TaskResult = 0xA3;

[[noreturn]] void fail(const char *why)
{
    bench::fail("rvk10-2x-roundtrip", why);
}

using bench::millisecondsSince;
using bench::readAll;

// The driver's side: the 2.x device on a TCP port, opened as a caller opens it, open for the
// whole run.
class DriverSide {
public:
    explicit DriverSide(int port)
        : m_tcp(Rvk10::Ports::TcpPort::create(false, Rvk10::Ports::TcpPort::TAG)),
          m_device(nullptr, m_settings, configured(m_tcp, port), Orbek25Timings())
    {
        m_device.open();
        for (int i = 0; i < Warmup; ++i)
            m_device.doStatusQuery();
    }
    ~DriverSide() { m_device.close(); }

    // `count` status requests; the milliseconds.
    double exchanges(int count)
    {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            // Each request as a call of the C interface makes it: its lines written as it ends.
            const Rvk10::Utils::Log::LogBatch call;
            if (m_device.doStatusQuery().size() < 9)
                fail("a short status answer");
        }
        return millisecondsSince(start);
    }

private:
    static Rvk10::Ports::TcpPort *configured(Rvk10::Ports::TcpPort *tcp, int port)
    {
        tcp->setHost(L"127.0.0.1");
        tcp->setPort(port);
        tcp->setConnectionTimeout(3000);
        return tcp;
    }

    Rvk10::Ports::TcpPort *m_tcp;
    Rvk10::FiscalPrinter::Settings m_settings;
    OrbekFiscalPrinter m_device;
};

// The floor's client: the driver's packets for one status request, and whole answer frames.
class BareLink {
public:
    explicit BareLink(int port)
    {
        m_fd = bench::connectToEmulator(port, "rvk10-2x-roundtrip");
    }
    ~BareLink() { ::close(m_fd); }

    // One status request: the add packet, its result, the ack packet. The ack's reply is
    // read before the next answer, as the driver reads it.
    void status()
    {
        const int task = nextTask();
        Bytes add{Add, OrbekTransport30::addFlagByte(OrbekTransport30::Restart), static_cast<std::uint8_t>(task)};
        const Bytes password = OrbekTransport30::passwordBytes("0");
        add.insert(add.end(), password.begin(), password.end());
        add.push_back(StatusCommand);
        send(OrbekTransport30::frame(nextTransport(), add));
        if (m_ackPending)
            readFrame();
        const Bytes answer = readFrame();
        if (answer.size() < 3 || answer[0] != TaskResult || answer[2] != 0)
            fail("the emulator refused the floor's status request");
        send(OrbekTransport30::frame(nextTransport(), {Ack, static_cast<std::uint8_t>(task)}));
        m_ackPending = true;
    }
    void finish()
    {
        if (m_ackPending)
            readFrame();
        m_ackPending = false;
    }

private:
    static int advance(int id)
    {
        const int next = (id + 1) & 0xFF;
        return next > OrbekTransport30::LAST_ID ? 0 : next;
    }
    int nextTask() { return m_task = advance(m_task); }
    int nextTransport() { return m_transport = advance(m_transport); }

    void send(const Bytes &bytes)
    {
        if (::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            fail("the emulator is gone");
    }
    // A frame's payload: start, length, then id, payload and CRC with FDh escapes undone.
    Bytes readFrame()
    {
        std::uint8_t head[3];
        if (!readAll(m_fd, head, sizeof head) || head[0] != OrbekTransport30::START)
            fail("no frame from the emulator");
        const std::size_t length = static_cast<std::size_t>((head[1] & 0x7F) | (head[2] << 7));
        Bytes body;
        body.reserve(length + 2);
        m_buffer.resize(length + 2);
        while (body.size() < length + 2) {
            const std::size_t want = length + 2 - body.size();
            if (!readAll(m_fd, m_buffer.data(), want))
                fail("a truncated frame from the emulator");
            for (std::size_t i = 0; i < want; ++i) {
                if (m_buffer[i] != OrbekTransport30::ESCAPE) {
                    body.push_back(m_buffer[i]);
                    continue;
                }
                std::uint8_t second = 0;
                if (i + 1 < want)
                    second = m_buffer[++i];
                else if (!readAll(m_fd, &second, 1))
                    fail("a truncated escape from the emulator");
                body.push_back(second == 0xED ? OrbekTransport30::ESCAPE : OrbekTransport30::START);
            }
        }
        return Bytes(body.begin() + 1, body.end() - 1);
    }

    int m_fd = -1;
    int m_task = 0xDD;
    int m_transport = 0xDD;
    bool m_ackPending = false;
    Bytes m_buffer;
};

}

int main()
{
    // The benchmark and the emulator each on a processor of their own, as the receipt benchmark
    // places them, so that both sides meet the same placement in every round.
    const bench::Placement placement = bench::placeApart();
    const std::string home = bench::driverHome("rvk10-2x-roundtrip");
    const auto &emulator = bench::startEmulator({"--protocol", "2"});
    const int port = emulator.port();
    if (!bench::pinTo(emulator.pid(), placement.emulator))
        bench::fail("rvk10-2x-roundtrip", "the emulator could not be pinned");
    // The system log's reader on a processor of its own, else beside the emulator.
    const bench::LocalSyslog syslog(placement.spare >= 0 ? placement.spare : placement.emulator);
    bench::configureDefaultLog(home, syslog);
    Rvk10::Logger::instance()->reconfigure();
    bench::Figure defaultLog;
    bench::Figure quiet;
    {
        DriverSide driver(port);
        BareLink bare(port);
        for (int i = 0; i < Warmup; ++i)
            bare.status();
        bare.finish();
        const auto bareExchanges = [&] {
            const auto start = Clock::now();
            for (int i = 0; i < Exchanges / Rounds; ++i)
                bare.status();
            bare.finish();
            return millisecondsSince(start);
        };
        // The two sides take turns, a share of the requests at a time; the figure is the
        // median of the rounds' ratios.
        const auto figure = [&] {
            return bench::inTurns(Rounds, [&] { return driver.exchanges(Exchanges / Rounds); }, bareExchanges);
        };
        defaultLog = figure();
        bench::configureLog(home, {"Transport", "FiscalPrinter"});
        Rvk10::Logger::instance()->reconfigure();
        quiet = figure();
    }
    bench::stopEmulator();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::printf("status requests: %d (add, result, ack each)\n", Exchanges);
    bench::printBench(bench::sizedName("rvk10-2x-roundtrip", "-defaultlog", Exchanges), defaultLog, DefaultLogGoal);
    bench::printBench(bench::sizedName("rvk10-2x-roundtrip", "", Exchanges), quiet, Goal);
    return 0;
}
