// The protocol 5.0 device's memo of pure query answers within one method call: two status reads
// of one call reach the register once, unless something between could change the answer (a
// command from any thread, a link that had to mend the exchange, a pause), and never across
// calls or for a thread other than the call's. Counted by the register emulator ("stats").
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "emulator_link.h"
#include "transports/orbek50_fiscal_transport.h"
#include "utils/time_utils.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Short waits for an answer the emulator drops, so that the repeat request comes soon.
Orbek50Timings memoTestTimings()
{
    Orbek50Timings timings = testTimings();
    timings.defaultAnswerMs = 300;
    timings.repeatAnswerMs = 300;
    return timings;
}

}

TEST(Orbek50QueryMemo, TwoStatusReadsOfOneCallReachTheRegisterOnceUnlessSomethingBetweenCouldChangeTheAnswer)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {}, memoTestTimings());
    Orbek50FiscalPrinter &device = link.device();
    const auto read = [&] { device.doGetStatusBytes(); };
    struct Case {
        const char *name;
        const char *fault;                 // a control line before the first read, or none
        std::function<void()> between;     // what the call does between the two reads
        bool inCall;                       // the reads within a method call
        long commands;                     // what the register receives
    };
    const Case cases[] = {
        {"nothing between", nullptr, [] {}, true, 1},
        {"outside a method call", nullptr, [] {}, false, 2},
        {"the call ends and the next begins", nullptr, [&] {
             device.methodCallEnds();
             device.methodCallBegins();
         }, true, 2},
        {"a command between", nullptr, [&] { device.doOpenDrawer(0); }, true, 3},
        {"another thread's command between", nullptr, [&] { std::thread([&] { device.doOpenDrawer(0); }).join(); },
         true, 3},
        {"another thread's read between", nullptr, [&] { std::thread(read).join(); }, true, 2},
        {"a pause between", nullptr, [] { Utils::TimeUtils::msleep(1); }, true, 2},
        // The link asks the register's thread status before it sends the frame again or asks
        // for the answer again: a command of its own.
        {"the first frame refused for its id and sent again", "transport-error 4138 1", [] {}, true, 3},
        {"the first answer lost and asked for again", "drop-answer 1", [] {}, true, 3},
        {"the first read refused", "error fiscal 3031 3432 1", [] {}, true, 2},
        // A refusal the caller takes in the answer leaves its code as the channel's result:
        // the status read after it reaches the register, so its result is the register's own.
        {"a refused clock read taken in the answer between", "error fiscal 4131 3432 1", [&] {
             device.queryFiscal('A', '1', {}, 0, -1, Orbek50AppTransport::QUERY_ACCEPT_ANY_RESULT);
             EXPECT_EQ(device.fiscal()->lastError(), 0x3432);
         }, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) {
            ASSERT_EQ(link.emulator().control(c.fault), "OK");
        }
        if (c.inCall)
            device.methodCallBegins();
        const long before = link.emulator().commandsReceived();
        try {
            read();
        } catch (const Utils::Exception &) {
            EXPECT_STREQ(c.name, "the first read refused");
        }
        c.between();
        read();
        EXPECT_EQ(link.emulator().commandsReceived() - before, c.commands);
        EXPECT_EQ(device.fiscal()->lastError(), 0x3030);
        if (c.inCall)
            device.methodCallEnds();
    }
}

TEST(Orbek50QueryMemo, AnotherThreadNeverTakesTheCallsAnswersAndNestedCallsShareThem)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {}, memoTestTimings());
    Orbek50FiscalPrinter &device = link.device();
    device.methodCallBegins();
    device.doGetStatusBytes();
    // A script's call inside the call: its read is answered from the call's memo, and its end
    // leaves the memo to the outer call.
    device.methodCallBegins();
    long before = link.emulator().commandsReceived();
    device.doGetStatusBytes();
    device.methodCallEnds();
    device.doGetStatusBytes();
    EXPECT_EQ(link.emulator().commandsReceived() - before, 0);
    // A call of another thread meanwhile asks the register itself, and ending it leaves the
    // first call's memo as it was.
    before = link.emulator().commandsReceived();
    std::thread([&] {
        device.methodCallBegins();
        device.doGetStatusBytes();
        device.doGetStatusBytes();
        device.methodCallEnds();
    }).join();
    EXPECT_EQ(link.emulator().commandsReceived() - before, 2);
    before = link.emulator().commandsReceived();
    device.doGetStatusBytes();
    EXPECT_EQ(link.emulator().commandsReceived() - before, 0);
    device.methodCallEnds();
}
