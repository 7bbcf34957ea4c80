// The protocol 2.x link fed raw register bytes: one input is everything the register sends, read
// as the answers of a few command exchanges in turn (the task added, requested, acknowledged or
// aborted as the register's answer codes say), the register's unsolicited results and tunnel
// data among them.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "fiscal_printer/settings.h"
#include "fuzz_support.h"
#include "orbek25/orbek25_timings.h"
#include "orbek25/orbek25_transport_30.h"

namespace {

using Rvk10::FiscalPrinter::Orbek::OrbekTransport30;

// Pauses of none and waits short enough that an input spent ends an exchange at once; a broken
// link is not mended (the input is the whole register).
Rvk10::FiscalPrinter::Orbek::Orbek25Timings inputTimings()
{
    Rvk10::FiscalPrinter::Orbek::Orbek25Timings timings;
    timings.defaultAnswerMs = 50;
    timings.frameByteMs = 50;
    timings.reconnectPauseMs = 0;
    timings.busyPauseMs = 0;
    timings.busyRepeatPauseMs = 0;
    timings.busyRepeats = 3;
    timings.overallTimeouts = 2;
    return timings;
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Rvk10::FiscalPrinter::Settings settings;
    settings.AutoReconnect = false;
    OrbekTransport30 link(settings, inputTimings());
    auto *port = new FuzzInputPort(data, size);
    link.setPort(port);
    port->open();
    // A status query, a command with a password, one without a result, one that only waits.
    const std::vector<std::vector<unsigned char>> commands = {
        {0x3F}, {0x56, 0x01, 0x00, 0x00, 0x00, 0x30}, {0x47, 0x01}, {}};
    const int flags[] = {0, OrbekTransport30::Secret, OrbekTransport30::NoResult, OrbekTransport30::WaitOnly};
    for (std::size_t i = 0; i < commands.size() && !port->spent(); ++i) {
        try {
            link.processAnswer(link.query(commands[i], 50, flags[i] | OrbekTransport30::NoThrow), false);
        } catch (const std::exception &) {
            // A failure of the exchange; the next one starts afresh on what is left.
        }
    }
    link.close();
    return 0;
}
