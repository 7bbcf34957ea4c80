// 10,000 short-status commands over framing version 2 to the register
// emulator on loopback TCP, beside the floor: the same request and answer
// bytes echoed by a thread over a bare loopback TCP socket pair, in the same
// run. Logging is off, as in production with OXDRV_LOG_FLAGS=0; the emulator
// runs quiet (no command record), as a register keeps none.
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "ReplayPair.h"
#include "support/ChildProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kCommands = 10000;
constexpr int kWarmUp = 500;

using Clock = std::chrono::steady_clock;
using oxbench::milliseconds;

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

    // Blocks of both runs alternate, so that a busy machine weighs on both alike.
    constexpr int kBlocks = 200;
    constexpr int kBlock = kCommands / kBlocks;
    oxbench::ReplayPair echo({{std::string(requestSize, '\x22'), std::string(answerSize, '\x11')}}, kWarmUp + kCommands);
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
