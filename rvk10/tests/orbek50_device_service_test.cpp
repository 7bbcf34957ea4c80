// Small service operations of a protocol 5.0 register against the emulator: the clock set to the
// host's only within the allowed difference and never in an open shift, the beeper, and the
// removal of Bluetooth pairings, whose polling is bounded.
#include <gtest/gtest.h>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/time_utils.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

std::wstring syncError(Orbek50FiscalPrinter &device, int &code)
{
    try {
        device.doSyncTime();
    } catch (const Utils::Exception &error) {
        code = error.code();
        return error.description();
    }
    code = 0;
    return std::wstring();
}

}

TEST(Orbek50Service, TheClockIsSetOnlyWithinTheAllowedDifference)
{
    struct Case {
        const char *name;
        int behindSeconds;
        bool openShift;
        int error;
        const wchar_t *description;
    };
    const Case cases[] = {
        {"10 minutes behind", 600, false, 0, L""},
        {"20 minutes behind", 1200, false, LIBRVK_ERROR_SYNC_TIME,
         L"Ошибка синхронизации времени (Расхождение между временем ПК и временем ККТ больше установленного порога)"},
        {"in an open shift", 60, true, LIBRVK_ERROR_SYNC_TIME,
         L"Ошибка синхронизации времени (Смена открыта, операция невозможна)"},
    };
    for (const Case &c : cases) {
        EmulatorDevice link(EmulatorDevice::Tcp, {}, testTimings(),
                            [](FiscalPrinter::Settings &settings) { settings.AutoTimeSyncTime = 15; });
        Orbek50FiscalPrinter &device = link.device();
        if (c.openShift) {
            Parameters input;
            Utils::Properties output;
            ASSERT_EQ(errorOf([&] { device.openShift(input.list, output, Utils::Properties()); }), 0) << c.name;
            output.reset();
        }
        ASSERT_EQ(link.emulator().control("clock -" + std::to_string(c.behindSeconds)), "OK") << c.name;
        int code = 0;
        const std::wstring description = syncError(device, code);
        EXPECT_EQ(code, c.error) << c.name;
        EXPECT_EQ(description, c.description) << c.name;
        const std::int64_t deviceTime = device.doGetDateTime(false);
        const std::int64_t behind = Utils::TimeUtils::currentTime() - deviceTime;
        if (c.error == 0)
            EXPECT_LT(behind < 0 ? -behind : behind, 120) << c.name << ": the clock was set";
        else
            EXPECT_GT(behind, c.behindSeconds - 120) << c.name << ": the clock stayed";
    }
}

TEST(Orbek50Service, PairingsAreRemovedAndTheirPollingIsBounded)
{
    EmulatorDevice link;
    putRows(link, {"system 2D31 - 3030", "system 2D30 - 3030 0;"});
    Parameters input;
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { link.device().removeBTPairedDevices(input.list, output, Utils::Properties()); }), 0);
    // A register that never finishes is asked again after each pause, until its time is out.
    Orbek50Timings timings = testTimings();
    timings.pairingsPollPauseMs = 20;
    timings.pairingsWaitMs = 400;
    EmulatorDevice busy(EmulatorDevice::Tcp, {}, timings);
    putRows(busy, {"system 2D31 - 3030", "system 2D30 - 3030 1;"});
    const long before = busy.emulator().commandsReceived();
    EXPECT_EQ(errorOf([&] { busy.device().removeBTPairedDevices(input.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_INCORRECT_DATA);
    const long polls = busy.emulator().commandsReceived() - before - 1;
    EXPECT_GE(polls, 2) << "asked again";
    EXPECT_LE(polls, timings.pairingsWaitMs / timings.pairingsPollPauseMs + 1) << "a pause between the polls";
}

TEST(Orbek50Service, TheBeeperSoundsWithItsDefaults)
{
    EmulatorDevice link;
    putRows(link, {"fiscal 7133 * 5032", "fiscal 7133 440;100; 3030"});
    Parameters input;
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { link.device().beep(input.list, output, Utils::Properties()); }), 0);
    Parameters other;
    other.integer(LIBRVK_PARAM_FREQUENCY, 1000);
    EXPECT_NE(errorOf([&] { link.device().beep(other.list, output, Utils::Properties()); }), 0);
}
