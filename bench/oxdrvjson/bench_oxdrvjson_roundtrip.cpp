// 10,000 short-status commands over framing version 2 to the register
// emulator on loopback TCP, beside the floor: the same request and answer
// bytes echoed by a thread over a bare loopback TCP socket pair, in the same
// run. Logging is off, as in production with OXDRV_LOG_FLAGS=0.
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "support/ChildProcess.h"
#include "support/Loopback.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr int kCommands = 10000;
constexpr int kWarmUp = 500;

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

bool exact(int fd, void* data, std::size_t size, bool write)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = write ? ::send(fd, p, size, MSG_NOSIGNAL) : ::recv(fd, p, size, 0);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The floor: a peer thread that takes each request and sends the answer's
// bytes back over a loopback socket pair made once.
class EchoPair {
public:
    EchoPair(std::size_t requestSize, std::size_t answerSize, int rounds)
        : requestSize_(requestSize), answerSize_(answerSize), request_(requestSize, 0x22), answer_(answerSize)
    {
        std::tie(client_, server_) = oxtest::loopbackPair();
        peer_ = std::thread([this, rounds] {
            std::vector<char> request(requestSize_), answer(answerSize_, 0x11);
            for (int i = 0; i < rounds; ++i)
                if (!exact(server_, request.data(), requestSize_, false) || !exact(server_, answer.data(), answerSize_, true))
                    return;
        });
    }
    ~EchoPair()
    {
        ::shutdown(client_, SHUT_RDWR);
        peer_.join();
        ::close(client_);
        ::close(server_);
    }
    double run(int rounds)
    {
        const auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            if (!exact(client_, request_.data(), requestSize_, true) || !exact(client_, answer_.data(), answerSize_, false))
                break;
        return milliseconds(Clock::now() - start);
    }

private:
    std::size_t requestSize_, answerSize_;
    std::vector<char> request_, answer_;
    int client_ = -1, server_ = -1;
    std::thread peer_;
};

} // namespace

int main()
{
    setenv("OXDRV_LOG_FLAGS", "0", 1);
    setenv("OXDRV_LOG_PATH", "/dev/null", 1);
    oxtest::ChildProcess emulator({OXDRV_EMULATOR_PATH, "--transport", "tcp", "--framing", "v2"}, {"CONTROL", "LISTENING"});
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

    // Blocks of both runs alternate, so that a busy machine weighs on both alike.
    constexpr int kBlocks = 200;
    constexpr int kBlock = kCommands / kBlocks;
    EchoPair echo(requestSize, answerSize, kWarmUp + kCommands);
    echo.run(kWarmUp);
    int failed = 0;
    double ours = 0, floor = 0;
    for (int block = 0; block < kBlocks; ++block) {
        const auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i)
            failed += printer.executeCommand<oxdrv::ReadShortStatusCommand>().resultCode != 0;
        ours += milliseconds(Clock::now() - start);
        floor += echo.run(kBlock);
    }
    if (failed) {
        std::fprintf(stderr, "%d of %d commands failed\n", failed, kCommands);
        return 1;
    }
    std::printf("%d status commands (%zu bytes out, %zu bytes back each): %.1f ms; bare loopback echo: %.1f ms\n",
                kCommands, requestSize, answerSize, ours, floor);
    std::printf("BENCH oxdrvjson-roundtrip: %.1f ms floor %.1f ms ratio %.2f goal <= 2\n", ours, floor, ours / floor);
    return 0;
}
