// Benchmark rvk10-roundtrip: 10,000 small protocol 5.0 exchanges (the firmware-version query
// on the fiscal channel: a 13-byte frame out, a 36-byte answer frame back) between the
// driver's channel transport and the register emulator over loopback TCP.
//
// Floor, measured in the same run: the same request bytes written over a bare loopback TCP
// connection to a thread that answers each with the same answer bytes, read back whole: no
// framing, no answer ids, no emulator.
//
// The figure is taken twice against the same floor: with the driver's log as a venue installs
// it (the library's default configuration, its system log one of the benchmark's own, see
// bench::LocalSyslog: every exchange writes its lines to the file and the system log), and
// with the log configured as the floor logs (nothing per packet). The driver and the floor take
// turns, 500 exchanges at a time (twenty turns of the default 10,000); each ratio is the median
// of the rounds' ratios.
//
// Last lines: BENCH rvk10-roundtrip-defaultlog: <ms> ms floor <ms> ms ratio <r> goal <= 1.5
//             BENCH rvk10-roundtrip: <ms> ms floor <ms> ms ratio <r> goal <= 2

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_emulator.h"
#include "utils/log_batch.h"
#include "fiscal_printer/settings.h"
#include "utils/logger.h"
#include "transports/orbek50_fiscal_transport.h"
#include "transports/orbek50_low_transport.h"
#include "transports/orbek50_tr_app_transport.h"
#include "transports/tcp_port.h"

namespace {

using namespace Rvk10::FiscalPrinter::Orbek;
using Clock = bench::Clock;
using Bytes = std::vector<unsigned char>;

const int Exchanges = bench::benchSize("rvk10-roundtrip", 10000);
constexpr int Warmup = 500;
const int Rounds = bench::turnsOf(Exchanges, 500);
// With the log a venue installs.
constexpr double DefaultLogGoal = 1.5;
constexpr double Goal = 2.0;
const Bytes Query{'2', '2'};

[[noreturn]] void fail(const char *why)
{
    bench::fail("rvk10-roundtrip", why);
}

using bench::millisecondsSince;
using bench::readAll;

// The driver's side: the fiscal channel on the framing layer over a TCP port, open for the
// whole run.
class DriverSide {
public:
    explicit DriverSide(int port)
        : m_tcp(Rvk10::Ports::TcpPort::create(false, Rvk10::Ports::TcpPort::TAG)),
          m_fiscal(&m_low, &m_trApp, m_settings, true, 1024)
    {
        m_tcp->setHost(L"127.0.0.1");
        m_tcp->setPort(port);
        m_low.setPort(m_tcp);
        m_low.open();
        for (int i = 0; i < Warmup; ++i)
            m_fiscal.query(Query, 2000, 0);
    }
    ~DriverSide() { m_low.close(); }

    // `count` exchanges; the milliseconds.
    double exchanges(int count)
    {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            // Each exchange as a call of the C interface makes it: its lines written as it ends.
            const Rvk10::Utils::Log::LogBatch call;
            if (m_fiscal.query(Query, 2000, 0).size() < 3)
                fail("a short answer");
        }
        return millisecondsSince(start);
    }

    // The bytes of one exchange for the floor: the request frame and the answer frame.
    static Bytes request()
    {
        Bytes packet{0, 0x40};
        packet.insert(packet.end(), Query.begin(), Query.end());
        return Orbek50LowTransport::pack(33, 0xC3, 0x40, packet);
    }
    static Bytes answer()
    {
        const std::string data = "0069;7410;1;0;VL-EMU-69;0;";
        Bytes reply{0};
        reply.insert(reply.end(), data.begin(), data.end());
        return Orbek50LowTransport::pack(24, 0xC3, 0x40, reply);
    }

private:
    Orbek50LowTransport m_low{nullptr};
    Rvk10::Ports::TcpPort *m_tcp;
    Orbek50TrAppTransport m_trApp{&m_low};
    Rvk10::FiscalPrinter::Settings m_settings;
    Orbek50FiscalTransport m_fiscal;
};

// The floor: the same bytes over a bare loopback TCP connection to a thread that answers each
// request with the answer, open for the whole run. The thread runs on the emulator's
// processor, so that the floor's bytes cross between processors as the driver's do.
class BareSide {
public:
    BareSide(const Bytes &request, const Bytes &answer, int processor) : m_request(request), m_in(answer.size())
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0)
            fail("no listener for the floor");
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_peer = std::thread([this, answer, processor] {
            if (!bench::pinTo(0, processor))
                fail("the floor's answering thread could not be pinned");
            const int fd = ::accept(m_listener, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::vector<unsigned char> in(m_request.size());
            while (readAll(fd, in.data(), in.size()))
                ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        });
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            fail("no connection for the floor");
        exchanges(Warmup);
    }
    ~BareSide()
    {
        ::close(m_fd);
        m_peer.join();
        ::close(m_listener);
    }

    double exchanges(int count)
    {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            if (::send(m_fd, m_request.data(), m_request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(m_request.size()) ||
                !readAll(m_fd, m_in.data(), m_in.size()))
                fail("the floor's peer is gone");
        }
        return millisecondsSince(start);
    }

private:
    Bytes m_request;
    std::vector<unsigned char> m_in;
    int m_listener = -1;
    int m_fd = -1;
    std::thread m_peer;
};

}

int main()
{
    // The benchmark and the emulator each on a processor of their own, as the receipt benchmark
    // places them, so that both sides meet the same placement in every round.
    const bench::Placement placement = bench::placeApart();
    const std::string home = bench::driverHome("rvk10-roundtrip");
    const auto &emulator = bench::startEmulator({});
    const int port = emulator.port();
    if (!bench::pinTo(emulator.pid(), placement.emulator))
        bench::fail("rvk10-roundtrip", "the emulator could not be pinned");
    // The system log's reader on a processor of its own, else beside the emulator.
    const bench::LocalSyslog syslog(placement.spare >= 0 ? placement.spare : placement.emulator);
    bench::configureDefaultLog(home, syslog);
    Rvk10::Logger::instance()->reconfigure();
    bench::Figure defaultLog;
    bench::Figure quiet;
    {
        DriverSide driver(port);
        BareSide bare(DriverSide::request(), DriverSide::answer(), placement.emulator);
        // The two sides take turns, a share of the exchanges at a time; the figure is the
        // median of the rounds' ratios.
        const auto figure = [&] {
            return bench::inTurns(
                Rounds, [&] { return driver.exchanges(Exchanges / Rounds); },
                [&] { return bare.exchanges(Exchanges / Rounds); });
        };
        defaultLog = figure();
        bench::configureLog(home, {"Transport"});
        Rvk10::Logger::instance()->reconfigure();
        quiet = figure();
    }
    bench::stopEmulator();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::printf("exchanges: %d, request %zu bytes, answer %zu bytes\n", Exchanges, DriverSide::request().size(),
                DriverSide::answer().size());
    bench::printBench(bench::sizedName("rvk10-roundtrip", "-defaultlog", Exchanges), defaultLog, DefaultLogGoal);
    bench::printBench(bench::sizedName("rvk10-roundtrip", "", Exchanges), quiet, Goal);
    return 0;
}
