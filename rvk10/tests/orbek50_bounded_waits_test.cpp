// Every wait of the protocol 5.0 link ends: registers that misbehave (a command executing for
// ever, a flood of unsolicited frames, frames that drip, acknowledgements sent again and again)
// cannot keep a query, a close from another thread ends a query that waits, and the errors
// the register leaves unexplained are read from its status.
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "emulator_link.h"
#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_refusal_reason.h"
#include "transports/orbek50_app_transport.h"
#include "transports/orbek50_fiscal_transport.h"
#include "transports/orbek50_low_transport.h"
#include "transports/orbek50_tr_app_transport.h"
#include "utils/exception.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;
using Bytes = std::vector<unsigned char>;

namespace {

const Bytes FIRMWARE_VERSIONS = Orbek50Fields::command("22", {});

// Short enough that a query the register keeps busy ends quickly, long enough for a loaded
// machine to pass every frame of a well-behaved register in time.
Orbek50Timings boundedTimings()
{
    Orbek50Timings timings = testTimings();
    timings.frameByteMs = 300;
    timings.exchangeGraceMs = 600;
    return timings;
}

// Waits (polling, in short steps) until the register has taken a command more than `before`.
void waitForQuery(EmulatorProcess &emulator, long before)
{
    for (int i = 0; i < 2000 && emulator.commandsReceived() <= before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The outcome of a query run on its own thread. A query that does not end within the safety
// net fails the test; the register is then switched off so that it ends after all.
template<typename Query>
std::exception_ptr outcomeOf(EmulatorDevice &link, Query query)
{
    auto running = std::async(std::launch::async, [&]() -> std::exception_ptr {
        try {
            query();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
    if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the query did not end";
        link.emulator().kill();
    }
    return running.get();
}

}

TEST(Orbek50BoundedWaits, ARegisterThatMisbehavesCannotKeepAQuery)
{
    struct Case {
        const char *what;
        std::vector<std::string> faults;
        bool transportApplication;  // the query goes to the transport application channel
        bool settlesAtOnce;         // no frame of the fault is still on its way after "clear"
    };
    const Case cases[] = {
        // The thread status says "still executing" for ever.
        {"executing", {"executing fiscal"}, false, true},
        // No answer; the device log floods in every 10 ms, each frame lengthening the wait.
        {"flood", {"drop-answer 1000000", "flood log 10"}, true, true},
        {"flood on the fiscal channel", {"drop-answer 1000000", "flood log 10"}, false, true},
        // Every frame of the register comes one byte at a time, 40 ms apart.
        {"drip", {"drip 40 1000000"}, false, false},
        // No answer; the command is acknowledged again every 20 ms.
        {"acknowledgements", {"ack-storm 20"}, false, true},
    };
    for (const Case &c : cases) {
        EmulatorDevice link(EmulatorDevice::Tcp, {}, boundedTimings());
        auto &device = link.device();
        for (const std::string &fault : c.faults)
            ASSERT_EQ(link.emulator().control(fault), "OK") << fault;
        const std::exception_ptr failure = outcomeOf(link, [&] {
            if (c.transportApplication)
                device.trApp()->query({0xA9, 0xA9, '1', '9', '5'}, 300, 0);
            else
                device.fiscal()->query(FIRMWARE_VERSIONS, 300, 0);
        });
        ASSERT_TRUE(failure) << c.what << ": the query must fail";
        EXPECT_THROW(std::rethrow_exception(failure), FiscalPrinter::NoAnswerException) << c.what;
        // The link serves the next query once the register behaves.
        if (!c.settlesAtOnce)
            continue;
        ASSERT_EQ(link.emulator().control("clear"), "OK");
        ASSERT_EQ(link.emulator().control("drop-answer 0"), "OK");
        EXPECT_NO_THROW(device.runCommand(device.fiscal(), FIRMWARE_VERSIONS, 2000)) << c.what;
    }
}

// A status query (polled, answered at once by a register that works) on a register that says
// it is still executing it: it ends within its own answer time, not the grace a long command
// gets, asking the thread status a few times in between rather than for the whole grace.
TEST(Orbek50BoundedWaits, AShortQueryIsNotKeptForALongCommandsGrace)
{
    Orbek50Timings timings = boundedTimings();
    timings.exchangeGraceMs = 20000;
    EmulatorDevice link(EmulatorDevice::Tcp, {}, timings);
    ASSERT_EQ(link.emulator().control("executing fiscal"), "OK");
    const long before = link.emulator().commandsReceived();
    const int answerMs = 600;
    const std::exception_ptr failure = outcomeOf(link, [&] {
        link.device().fiscal()->query(FIRMWARE_VERSIONS, answerMs, Orbek50AppTransport::QUERY_SHORT);
    });
    ASSERT_TRUE(failure) << "the query must fail";
    EXPECT_THROW(std::rethrow_exception(failure), FiscalPrinter::NoAnswerException);
    // The command and the thread status requests of twice its answer time, a few more for the
    // steps between them.
    EXPECT_LE(link.emulator().commandsReceived() - before, 2 * answerMs / timings.stillExecutingMs + 6);
}

TEST(Orbek50BoundedWaits, ACloseFromAnotherThreadEndsAQueryThatWaits)
{
    // The default grace: without the close the query would wait for minutes.
    Orbek50Timings timings = testTimings();
    timings.exchangeGraceMs = Orbek50Timings().exchangeGraceMs;
    EmulatorDevice link(EmulatorDevice::Tcp, {}, timings);
    auto &device = link.device();
    ASSERT_EQ(link.emulator().control("executing fiscal"), "OK");
    const long before = link.emulator().commandsReceived();
    auto waiting = std::async(std::launch::async, [&] {
        try {
            device.runCommand(device.fiscal(), FIRMWARE_VERSIONS, 60000);
        } catch (const Utils::Exception &e) {
            return e.code();
        }
        return 0;
    });
    waitForQuery(link.emulator(), before);
    device.close();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), LIBRVK_ERROR_CONNECTION_DISABLED);
    EXPECT_FALSE(device.isOpened());
    // A closed link does not reconnect by itself: the next query is refused the same way.
    try {
        device.runCommand(device.fiscal(), FIRMWARE_VERSIONS, 300);
        ADD_FAILURE() << "a closed link answered";
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), LIBRVK_ERROR_CONNECTION_DISABLED);
    }
}

TEST(Orbek50BoundedWaits, ALostLinkWithoutAutomaticReconnectionIsConnectionLost)
{
    EmulatorDevice link;
    auto &device = link.device();
    FiscalPrinter::Settings settings = link.settings();
    settings.AutoReconnect = false;
    Orbek50FiscalTransport fiscal(device.lowTransport(), device.trApp(), settings, true, 1024);
    ASSERT_EQ(link.emulator().control("disconnect"), "OK");
    try {
        device.runCommand(&fiscal, FIRMWARE_VERSIONS, 1000);
        FAIL() << "a lost link answered";
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), LIBRVK_ERROR_CONNECTION_LOST);
    }
}

TEST(Orbek50BoundedWaits, ARefusalIsExplainedByTheRegistersStatus)
{
    struct Case {
        const char *status;   // fields 0 to 3 of the status answer
        const char *command;  // the refused command's two bytes
        int error;
    };
    const Case cases[] = {
        {"0;2;0;0;", "22", LIBRVK_ERROR_INVALID_MODE},
        {"2;2;1;0;", "22", LIBRVK_ERROR_RTC_FAULT},
        {"1;2;0;0;", "b1", LIBRVK_ERROR_HARD_FAULT},
        {"16384;2;0;0;", "22", LIBRVK_ERROR_UNKNOWN},
        {"65536;2;0;0;", "22", LIBRVK_ERROR_COMMODITIES_TABLE_FAULT},
        {"0;2;1;0;", "b1", LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT},
        {"0;2;0;0;", "b2", LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT},
        {"0;2;1;0;", "a1", LIBRVK_ERROR_INVALID_MODE},
        {"0;2;262;0;", "a1", LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION},
        {"0;2;258;0;", "a1", LIBRVK_ERROR_CLOSE_RECEIPT_INTERRUPTED},
        {"0;2;0;0;", "bQ", LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT},
        {"1x;2;0;0;", "22", LIBRVK_ERROR_INVALID_MODE},
    };
    EmulatorDevice link;
    auto &device = link.device();
    for (const Case &c : cases) {
        for (const char *code : {"6131", "613B"}) {
            const Bytes command = Orbek50Fields::command(c.command, {});
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X%02X", command[0], command[1]);
            ASSERT_EQ(link.emulator().control(std::string("answer fiscal 3031 * 3030 ") + c.status), "OK");
            ASSERT_EQ(link.emulator().control(std::string("error fiscal ") + hex + " " + code), "OK");
            try {
                device.runCommand(device.fiscal(), command, 1000);
                ADD_FAILURE() << c.status << " " << c.command;
            } catch (const Utils::Exception &e) {
                EXPECT_EQ(e.code(), c.error) << c.status << " " << c.command << " " << code;
            }
        }
    }
}

TEST(Orbek50BoundedWaits, AnswerFieldsKeepATildeBeforeAnOrdinaryByte)
{
    struct Case {
        std::string answer;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"x~;y;z", {"x;y", "z"}},
        {"a~b;", {"a~b"}},
        {"~~;~", {"~"}},
        {"12;;3", {"12", "", "3"}},
        {"5;", {"5"}},
        {"~", {}},
        {"~x~", {"~x"}},
    };
    for (const Case &c : cases) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(c.answer.data());
        EXPECT_EQ(Orbek50Fields::split(bytes, c.answer.size()), c.fields) << c.answer;
    }
}
