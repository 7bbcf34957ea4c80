// Benchmark rvk10-receipt: 1,000 receipts of 10 positions and one payment through the C
// interface (open, ten registrations, a cash payment, close) on a protocol 5.0 register: the
// register emulator on 127.0.0.1 answering from the rows of rvk10/tests/data/p50_register.table.
//
// Floor, measured in the same run on the same emulator: the frames the driver sent for one
// receipt (recorded from the emulator's frame log) written again over a bare loopback TCP
// connection, 1,000 times, each followed by a read of as many whole answer frames as the
// emulator sent for it then. The emulator takes any frame id (--no-id-check), so the recorded
// frames stay valid. The answers are read frame by frame, not by the recorded byte count: an
// answer carries the register's clock and numbers, and a byte of them that equals the start
// or escape byte goes out escaped, so the same answer is a byte longer at another minute or
// number. Read by count, such a byte was left in the socket and the floor's reads ran ahead of
// the emulator's answers, sending while the emulator still answered: the floor then read
// several times too fast.
//
// Both sides run in the same placement: the benchmark on one processor, the emulator on
// another (bench::placeApart), and they take turns, 50 receipts at a time (10 at the least at
// smaller sizes, with fewer rounds); the ratio is the median of the rounds' ratios.
// Short turns keep each round's driver and floor close in time, so that a change in the
// machine's speed (another guest on the host, a build beside it) weighs on both alike: with
// five turns of 200 the same build read 1.46 to 2.05 from run to run on a busy machine, with
// twenty of 50 it read 1.59 to 1.89. At a tenth of the size, five turns of 20 read up to 1.95
// beside a cold build where the other sizes read 1.56 to 1.84.
//
// The figure is taken twice against the same floor: with the driver's log as a venue installs
// it (the library's default configuration: every exchange writes its command, answer and
// packet lines to the file and the system log, here a system log of the benchmark's own, see
// bench::LocalSyslog), and with the log configured as the floor logs (the "FiscalPrinter" and
// "Transport" categories at WARN).
//
// Last lines: BENCH rvk10-receipt-defaultlog: <ms> ms floor <ms> ms ratio <r> goal <= 2
//             BENCH rvk10-receipt: <ms> ms floor <ms> ms ratio <r> goal <= 2
//
// Receipts: VL_BENCH_SIZE_RVK10_RECEIPT (benchsize.h).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_emulator.h"
#include "librvk10.h"
#include "transports/orbek50_low_transport.h"
#include "utils/logger.h"

namespace {

using Bytes = std::vector<unsigned char>;

const int Receipts = bench::benchSize("rvk10-receipt", 1000);
constexpr int Rounds = 20;
constexpr int Positions = 10;
constexpr double Goal = 2.0;

[[noreturn]] void fail(const char *why)
{
    bench::fail("rvk10-receipt", why);
}

void check(void *handle, int result, const char *what)
{
    if (result != 0) {
        std::fprintf(stderr, "rvk10-receipt: %s failed with %d\n", what, librvk_error_code(handle));
        std::exit(1);
    }
}

void receipt(void *handle)
{
    librvk_set_param_int(handle, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
    librvk_set_param_int(handle, 1055, LIBRVK_TT_OSN);
    check(handle, librvk_open_receipt(handle), "open_receipt");
    for (int i = 0; i < Positions; ++i) {
        librvk_set_param_str(handle, LIBRVK_PARAM_COMMODITY_NAME, L"Tea");
        librvk_set_param_double(handle, LIBRVK_PARAM_PRICE, 50.00);
        librvk_set_param_double(handle, LIBRVK_PARAM_QUANTITY, 2);
        librvk_set_param_int(handle, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
        librvk_set_param_double(handle, LIBRVK_PARAM_TAX_SUM, 16.67);
        check(handle, librvk_registration(handle), "registration");
    }
    librvk_set_param_int(handle, LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    librvk_set_param_double(handle, LIBRVK_PARAM_PAYMENT_SUM, 100.00);
    check(handle, librvk_payment(handle), "payment");
    check(handle, librvk_close_receipt(handle), "close_receipt");
}

// The frame log once the emulator has written all of it (it flushes when idle).
std::string settledLog(const std::string &path)
{
    std::uintmax_t size = 0;
    for (int unchanged = 0; unchanged < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code ignored;
        const std::uintmax_t now = std::filesystem::file_size(path, ignored);
        unchanged = now == size ? unchanged + 1 : 0;
        size = now;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Bytes fromHex(const std::string &text)
{
    Bytes bytes;
    std::istringstream in(text);
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<unsigned char>(value));
    return bytes;
}

using Transport = Rvk10::FiscalPrinter::Orbek::Orbek50LowTransport;

// Takes one whole frame of the 5.0 protocol from `next` (a function giving the next raw byte,
// false at the end): the start byte, then the frame's bytes with their escapes undone up to
// the length its header gives. False when the bytes end first or are no frame.
template <class Next>
bool takeFrame(Next next)
{
    unsigned char byte = 0;
    if (!next(byte) || byte != Transport::START)
        return false;
    std::size_t got = 1;
    std::size_t length = 0;
    std::size_t lengthBytes[2] = {0, 0};
    while (length == 0 || got < length) {
        if (!next(byte))
            return false;
        if (byte == Transport::ESCAPE && !next(byte))
            return false;
        if (got == 2 || got == 3)
            lengthBytes[got - 2] = byte;
        ++got;
        if (got == 4) {
            length = lengthBytes[0] + 256 * lengthBytes[1];
            if (length < 9)
                return false;
        }
    }
    return true;
}

// The number of whole frames in the bytes; 0 when they end inside a frame.
std::size_t framesIn(const Bytes &bytes)
{
    std::size_t at = 0;
    const auto next = [&](unsigned char &byte) {
        if (at == bytes.size())
            return false;
        byte = bytes[at++];
        return true;
    };
    std::size_t frames = 0;
    while (at < bytes.size()) {
        if (!takeFrame(next))
            return 0;
        ++frames;
    }
    return frames;
}

// The floor's side of the connection: whole frames taken from what has arrived, reading more
// only when a frame is not complete yet (the emulator answers only what was sent, so nothing
// of a later answer is ever among the bytes).
class FrameReader {
public:
    explicit FrameReader(int fd) : m_fd(fd), m_buffer(4096) {}

    bool readFrames(std::size_t count)
    {
        const auto next = [this](unsigned char &byte) {
            if (m_at == m_end) {
                const ssize_t n = ::recv(m_fd, m_buffer.data(), m_buffer.size(), 0);
                if (n <= 0)
                    return false;
                m_at = 0;
                m_end = static_cast<std::size_t>(n);
            }
            byte = m_buffer[m_at++];
            return true;
        };
        for (std::size_t i = 0; i < count; ++i) {
            if (!takeFrame(next))
                return false;
        }
        return true;
    }
    // Whether bytes were read that no frame asked for.
    bool hasLeftover() const { return m_at != m_end; }

private:
    int m_fd;
    Bytes m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

// One exchange of the recording: a frame the driver sent and the number of frames the emulator
// answered.
struct Exchange {
    Bytes request;
    std::size_t answerFrames = 0;
};

std::vector<Exchange> exchangesOf(const std::string &log)
{
    std::vector<Exchange> exchanges;
    std::vector<Bytes> answers;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("RX ", 0) == 0) {
            exchanges.push_back({fromHex(line.substr(3)), 0});
            answers.emplace_back();
        } else if (line.rfind("TX ", 0) == 0 && !exchanges.empty()) {
            const Bytes bytes = fromHex(line.substr(3));
            answers.back().insert(answers.back().end(), bytes.begin(), bytes.end());
        }
    }
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        exchanges[i].answerFrames = framesIn(answers[i]);
        if (exchanges[i].answerFrames == 0)
            fail("a recorded answer is no whole frame");
    }
    return exchanges;
}

// `count` receipts' frames written again over the bare connection, each followed by a read of
// its answer frames; the milliseconds.
double bareReplay(int fd, FrameReader &reader, const std::vector<Exchange> &exchanges, int count)
{
    const auto start = bench::Clock::now();
    for (int i = 0; i < count; ++i) {
        for (const Exchange &exchange : exchanges) {
            if (::send(fd, exchange.request.data(), exchange.request.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(exchange.request.size()) ||
                !reader.readFrames(exchange.answerFrames))
                fail("the emulator stopped answering the floor");
        }
    }
    const double ms = bench::millisecondsSince(start);
    if (reader.hasLeftover())
        fail("the emulator answered the floor with more frames than it answered the driver");
    return ms;
}

}

int main()
{
    const bench::Placement placement = bench::placeApart();
    const std::string home = bench::driverHome("rvk10-receipt");
    // The system log's reader on a processor of its own, else beside the emulator.
    const bench::LocalSyslog syslog(placement.spare >= 0 ? placement.spare : placement.emulator);
    bench::configureDefaultLog(home, syslog);
    const std::string log = home + "/frames.log";
    const EmulatorProcess &emulator = bench::startEmulator(
        {"--no-id-check", "--log", log, "--table", std::string(RVK10_SOURCE_DIR) + "/rvk10/tests/data/p50_register.table"});
    const int port = emulator.port();
    if (!bench::pinTo(emulator.pid(), placement.emulator))
        fail("the emulator could not be pinned");

    void *handle = nullptr;
    librvk_create(&handle);
    librvk_set_single_setting(handle, LIBRVK_SETTING_MODEL, L"500");
    librvk_set_single_setting(handle, LIBRVK_SETTING_PORT, L"2");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPADDRESS, L"127.0.0.1");
    librvk_set_single_setting(handle, LIBRVK_SETTING_IPPORT, std::to_wstring(port).c_str());
    librvk_apply_single_settings(handle);
    check(handle, librvk_open(handle), "open");

    // One receipt to settle the driver's caches, then one recorded.
    receipt(handle);
    const std::size_t before = settledLog(log).size();
    receipt(handle);
    const std::vector<Exchange> recorded = exchangesOf(settledLog(log).substr(before));
    if (recorded.empty())
        fail("nothing recorded");

    auto timedReceipts = [&](int count) {
        const auto start = bench::Clock::now();
        for (int i = 0; i < count; ++i)
            receipt(handle);
        return bench::millisecondsSince(start);
    };
    const int floorFd = bench::connectToEmulator(port, "rvk10-receipt");
    FrameReader floorReader(floorFd);
    // The two sides take turns, a share of the receipts at a time (10 receipts a turn at the
    // least, so that a turn is not a few scheduler slices long; one round for fewer); the
    // figure is the median of the rounds' ratios.
    const int rounds = bench::turnsOf(Receipts, 10, Rounds);
    const auto figure = [&] {
        return bench::inTurns(
            rounds, [&] { return timedReceipts(Receipts / rounds); },
            [&] { return bareReplay(floorFd, floorReader, recorded, Receipts / rounds); });
    };
    const bench::Figure defaultLog = figure();
    bench::configureLog(home, {"FiscalPrinter", "Transport"});
    Rvk10::Logger::instance()->reconfigure();
    const bench::Figure quiet = figure();
    ::close(floorFd);
    librvk_close(handle);
    librvk_destroy(&handle);

    bench::stopEmulator();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::printf("receipts: %d of %d positions and one payment, %zu frames each\n", Receipts, Positions,
                recorded.size());
    bench::printBench(bench::sizedName("rvk10-receipt", "-defaultlog", Receipts), defaultLog, Goal);
    bench::printBench(bench::sizedName("rvk10-receipt", "", Receipts), quiet, Goal);
    return 0;
}
