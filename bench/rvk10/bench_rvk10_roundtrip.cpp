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
// with the log configured as the floor logs (nothing per packet).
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

constexpr int Exchanges = 10000;
constexpr int Warmup = 500;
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

// The driver's side: the fiscal channel on the framing layer over a TCP port.
double driverExchanges(int port, Bytes &request, Bytes &answer)
{
    Rvk10::Logger::instance()->reconfigure();
    Orbek50LowTransport low(nullptr);
    Rvk10::Ports::TcpPort *tcp = Rvk10::Ports::TcpPort::create(false, Rvk10::Ports::TcpPort::TAG);
    tcp->setHost(L"127.0.0.1");
    tcp->setPort(port);
    low.setPort(tcp);
    low.open();
    Orbek50TrAppTransport trApp(&low);
    Rvk10::FiscalPrinter::Settings settings;
    Orbek50FiscalTransport fiscal(&low, &trApp, settings, true, 1024);
    for (int i = 0; i < Warmup; ++i)
        fiscal.query(Query, 2000, 0);
    const auto start = Clock::now();
    for (int i = 0; i < Exchanges; ++i) {
        // Each exchange as a call of the C interface makes it: its lines written as it ends.
        const Rvk10::Utils::Log::LogBatch call;
        if (fiscal.query(Query, 2000, 0).size() < 3)
            fail("a short answer");
    }
    const double elapsed = millisecondsSince(start);
    // The same bytes for the floor: this exchange's request frame and the answer frame.
    const int answerId = 0;
    Bytes packet{static_cast<unsigned char>(answerId), 0x40};
    packet.insert(packet.end(), Query.begin(), Query.end());
    request = Orbek50LowTransport::pack(33, 0xC3, 0x40, packet);
    const std::string data = "0069;7410;1;0;VL-EMU-69;0;";
    Bytes reply{static_cast<unsigned char>(answerId)};
    reply.insert(reply.end(), data.begin(), data.end());
    answer = Orbek50LowTransport::pack(24, 0xC3, 0x40, reply);
    low.close();
    return elapsed;
}

// The floor: the same bytes over a bare loopback TCP connection.
double bareExchanges(const Bytes &request, const Bytes &answer)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0)
        fail("no listener for the floor");
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::thread peer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<unsigned char> in(request.size());
        while (readAll(fd, in.data(), in.size()))
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        fail("no connection for the floor");
    std::vector<unsigned char> in(answer.size());
    const auto exchange = [&] {
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
            !readAll(fd, in.data(), in.size()))
            fail("the floor's peer is gone");
    };
    for (int i = 0; i < Warmup; ++i)
        exchange();
    const auto start = Clock::now();
    for (int i = 0; i < Exchanges; ++i)
        exchange();
    const double elapsed = millisecondsSince(start);
    ::close(fd);
    peer.join();
    ::close(listener);
    return elapsed;
}

// The driver's log configuration: the default one, or without the per-packet lines.
void configureLog(const std::string &home, bool perPacket)
{
    bench::configureLog(home, perPacket ? std::vector<std::string>{} : std::vector<std::string>{"Transport"});
}
}

int main()
{
    const std::string home = bench::driverHome("rvk10-roundtrip");
    const int port = bench::startEmulator({}).port();
    Bytes request;
    Bytes answer;
    const bench::LocalSyslog syslog;
    bench::configureDefaultLog(home, syslog);
    const double logged = driverExchanges(port, request, answer);
    configureLog(home, false);
    const double value = driverExchanges(port, request, answer);
    const double floor = bareExchanges(request, answer);
    bench::stopEmulator();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::printf("exchanges: %d, request %zu bytes, answer %zu bytes\n", Exchanges, request.size(), answer.size());
    std::printf("BENCH rvk10-roundtrip-defaultlog: %.3f ms floor %.3f ms ratio %.2f goal <= %g\n", logged, floor, logged / floor,
                DefaultLogGoal);
    std::printf("BENCH rvk10-roundtrip: %.3f ms floor %.3f ms ratio %.2f goal <= %g\n", value, floor, value / floor, Goal);
    return 0;
}
