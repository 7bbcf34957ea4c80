// 10,000 short-status commands over framing version 2 to the register
// emulator on loopback TCP, beside their floor in the same run: the same
// request frames (each with its own packet identifier, so that the emulator
// runs every one) written by a bare client to the same emulator over a
// connection of its own, each answer read frame by frame. The register's own
// time is thus in both figures, and the ratio is what the driver adds.
// For reference, the same request and answer sizes echoed by a thread over a
// bare loopback socket pair are measured too (the bytes' trip alone).
// The three run in alternating rounds of 50 commands; each ratio is the median
// of the rounds' ratios, the totals are shown beside it.
// Logging is off, as in production with OXDRV_LOG_FLAGS=0; the emulator runs
// quiet (no command record), as a register keeps none.
#include "benchreport.h"
#include "benchsize.h"
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "FrameV2.h"
#include "ReplayPair.h"
#include "RoundTimes.h"
#include "support/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kRound = 50;
// Commands: VL_BENCH_SIZE_OXDRVJSON_ROUNDTRIP (benchsize.h), in rounds of kRound.
const int kRounds = std::max(1, bench::benchSize("oxdrvjson-roundtrip", 200 * kRound) / kRound);
const int kCommands = kRounds * kRound;
constexpr int kWarmUp = 500;

using Clock = std::chrono::steady_clock;
using oxbench::milliseconds;

// A connection of its own to the emulator that plays prepared request frames
// in order and reads one answer frame for each.
class BareClient {
public:
    BareClient(int port, std::vector<std::string> frames) : frames_(std::move(frames))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    }
    ~BareClient() { ::close(fd_); }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // The next `count` frames; the milliseconds they took, -1 on a failure.
    // The last answer, decoded, is in `answer`.
    double run(int count, std::string& answer)
    {
        if (!connected_ || next_ + static_cast<std::size_t>(count) > frames_.size())
            return -1;
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i, ++next_) {
            const std::string& frame = frames_[next_];
            if (!oxbench::sendAll(fd_, frame.data(), frame.size()) || !oxbench::readFrameV2(fd_, pending_, &answer))
                return -1;
        }
        return milliseconds(Clock::now() - start);
    }

private:
    std::vector<std::string> frames_;
    std::size_t next_ = 0;
    std::string pending_;
    int fd_ = -1;
    bool connected_ = false;
};

// The body of the short-status request: its command code and the password.
std::string shortStatusBody(std::uint32_t password)
{
    std::string body(1, '\x10');
    for (int i = 0; i < 4; ++i)
        body.push_back(static_cast<char>((password >> (8 * i)) & 0xFF));
    return body;
}

// A decoded answer frame of the short status that reports success.
bool statusAnswered(const std::string& decoded)
{
    return decoded.size() > 6 && decoded[4] == '\x10' && decoded[5] == '\0';
}

} // namespace

int main()
{
    setenv("OXDRV_LOG_FLAGS", "0", 1);
    setenv("OXDRV_LOG_PATH", "/dev/null", 1);
    oxtest::ChildProcess emulator({OXDRV_EMULATOR_PATH, "--transport", "tcp", "--framing", "v2", "--quiet"}, {"CONTROL", "LISTENING"});
    if (!emulator.started()) {
        std::fprintf(stderr, "the register emulator did not start\n");
        return 1;
    }
    auto device = oxdrv::HaldenFiscalPrinter::instanceFromURI("tcp://127.0.0.1:" + emulator.value("LISTENING") +
                                                              "?protocol=v2&timeout=3000");
    device->updatePassword();
    oxdrv::NativeFiscalPrinter& printer = device->executor();
    if (!printer.protocol().connect()) {
        std::fprintf(stderr, "no connection to the register emulator\n");
        return 1;
    }
    for (int i = 0; i < kWarmUp; ++i)
        printer.executeCommand<oxdrv::ReadShortStatusCommand>();
    const std::size_t requestSize = printer.protocol().lastWrittenBytes().size() / 2;
    const std::size_t answerSize = printer.protocol().lastReadBytes().size() / 2;

    // The floor's frames, made before anything is measured.
    const std::string body = shortStatusBody(printer.password());
    std::vector<std::string> frames;
    for (int i = 0; i < kWarmUp + kCommands; ++i)
        frames.push_back(oxbench::frameV2(static_cast<std::uint16_t>(1 + i % 0xFFFF), body));
    BareClient bare(emulator.port("LISTENING"), std::move(frames));
    std::string answer;
    if (bare.run(kWarmUp, answer) < 0 || !statusAnswered(answer)) {
        std::fprintf(stderr, "the bare client's short-status frames were not answered\n");
        return 1;
    }
    oxbench::ReplayPair echo({{std::string(requestSize, '\x22'), std::string(answerSize, '\x11')}}, kWarmUp + kCommands);
    echo.run(kWarmUp);

    const oxbench::AlternatingRounds rounds = oxbench::alternate(
        kRounds,
        [&] {
            return oxbench::timeRound(
                kRound, [&] { return printer.executeCommand<oxdrv::ReadShortStatusCommand>().resultCode == 0; });
        },
        [&] {
            const double ms = bare.run(kRound, answer);
            return statusAnswered(answer) ? ms : -1;
        },
        [&] { return echo.run(kRound); });
    if (rounds.failures) {
        std::fprintf(stderr, "%d of %d rounds had a failed command\n", rounds.failures, kRounds);
        return 1;
    }
    std::printf("%d status commands (%zu bytes out, %zu bytes back each) in %d rounds: %.1f ms; the same frames from a "
                "bare client to the emulator: %.1f ms; echoed over a bare loopback pair: %.1f ms (median ratio %.2f)\n",
                kCommands, requestSize, answerSize, kRounds, rounds.overFloor.subjectTotal(), rounds.overFloor.floorTotal(),
                rounds.overReference.floorTotal(), rounds.overReference.medianRatio());
    bench::benchLine(bench::benchLabel("oxdrvjson-roundtrip", kCommands).c_str(), rounds.overFloor.subjectTotal(),
                     rounds.overFloor.floorTotal(), "ms", 2, rounds.overFloor.medianRatio());
    return 0;
}
