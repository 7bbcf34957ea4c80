// The small operations of the protocol 2.x device: reboot, a blank line, its capability
// flags and the network tunnel switch.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"

using P2x::Bytes;
using P2x::DeviceBench;
using P2x::hex;
using P2x::out;
using P2x::outputsOf;
using P2x::Outputs;

namespace {

TEST(Orbek25SmallOperations, FlagsRebootAndABlankLine)
{
    DeviceBench bench;
    bench.on("91 18 00 00", {"55 00 32 05 76"});
    Outputs flags;
    bench.device->readModelFlags({}, flags, {});
    EXPECT_EQ(out(LIBRVK_PARAM_CAP_54FZ, L"true") + out(LIBRVK_PARAM_CAP_MANUAL_CLICHE_CONTROL, L"true") +
                  out(LIBRVK_PARAM_CAP_PAYMENTS_COUNT, L"10") + out(LIBRVK_PARAM_DEVICE_PLATFORM_VERSION, L"25"),
              outputsOf(flags));
    EXPECT_TRUE(bench.commands().empty()) << "the flags ask nothing of the register";
    Outputs output;
    bench.device->reboot({}, output, {});
    bench.device->lineFeed({}, output, {});
    const std::vector<Bytes> expected{hex("CE 41"), hex("91 18 00 00"), hex("4C 20")};
    EXPECT_EQ(expected, bench.commands());
}

TEST(Orbek25SmallOperations, TheTunnelIsMadeOnceAndGoneWhenSwitchedOff)
{
    DeviceBench bench;
    Outputs output;
    bench.device->enableOfdChannel({}, output, {});
    bench.device->disableOfdChannel({}, output, {});
    EXPECT_FALSE(bench.device->hasTunnel()) << "pausing and resuming make no tunnel";
    bench.device->enableEthernetOverDriver(true);
    ASSERT_TRUE(bench.device->hasTunnel());
    bench.device->disableOfdChannel({}, output, {});
    bench.device->enableOfdChannel({}, output, {});
    bench.device->enableOfdChannel({}, output, {});
    EXPECT_TRUE(bench.device->hasTunnel());
    bench.device->enableEthernetOverDriver(false);
    EXPECT_FALSE(bench.device->hasTunnel());
    bench.device->enableEthernetOverDriver(true);
    EXPECT_TRUE(bench.device->hasTunnel()) << "left on: the device stops it when it goes";
}

TEST(Orbek25SmallOperationsOnEmulator, CommandsGoOnWhileTheTunnelRuns)
{
    P2x::OnEmulator<> on;
    on.device->enableEthernetOverDriver(true);
    EXPECT_EQ(0, P2x::errorOf([&] { on.device->updateModelMeta(); }));
    EXPECT_EQ(69, on.device->model());
    Outputs output;
    on.device->disableOfdChannel({}, output, {});
    on.device->enableOfdChannel({}, output, {});
    EXPECT_EQ(0, P2x::errorOf([&] { on.device->doModeQuery(-1); }));
    on.device->enableEthernetOverDriver(false);
    EXPECT_FALSE(on.device->hasTunnel());
    EXPECT_EQ(0, P2x::errorOf([&] { on.device->doModeQuery(-1); }));
}

TEST(Orbek25SmallOperationsOnEmulator, ABlankLineIsPrinted)
{
    P2x::OnEmulator<> on;
    Outputs output;
    on.device->lineFeed({}, output, {});
    const std::string printing = on.control("print-2x");
    EXPECT_NE(std::string::npos, printing.find("\"printing\":1")) << printing;
}

}
