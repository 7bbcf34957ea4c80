// The side channels of a protocol 5.0 register: the network tunnel made once and removed, the
// data operator's channel that model 94 cannot pause, the attributes of a sales notice, and a
// marking code parsed by the register.
#include <gtest/gtest.h>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

TEST(Orbek50Channels, TheTunnelIsMadeOnceAndRemoved)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Parameters none;
    Utils::Properties output;
    // without a tunnel pausing and resuming do nothing
    EXPECT_EQ(errorOf([&] { device.disableOfdChannel(none.list, output, Utils::Properties()); }), 0);
    device.enableEthernetOverDriver(true);
    device.enableEthernetOverDriver(true);
    EXPECT_TRUE(device.hasTunnel());
    EXPECT_EQ(errorOf([&] { device.disableOfdChannel(none.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(errorOf([&] { device.enableOfdChannel(none.list, output, Utils::Properties()); }), 0);
    device.enableEthernetOverDriver(false);
    EXPECT_FALSE(device.hasTunnel());
    // closing the device removes a tunnel left on
    device.enableEthernetOverDriver(true);
    device.close();
    EXPECT_FALSE(device.hasTunnel());
}

TEST(Orbek50Channels, Model94CannotPauseItsDataOperatorChannel)
{
    EmulatorDevice link(EmulatorDevice::Tcp, {"--fault", "answer fiscal 3232 - 3030 94;7410;1;0;VL-EMU-94;0;"});
    ASSERT_EQ(link.device().identifiedModel(), 94);
    Parameters none;
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { link.device().disableOfdChannel(none.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(errorOf([&] { link.device().enableOfdChannel(none.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NOT_SUPPORTED);
}

TEST(Orbek50Channels, ASalesNoticeWritesOnlyItsAttributes)
{
    EmulatorDevice link;
    // the time zone 1011 = 3 and the buyer's phone 1008, each as one TLV
    putRows(link, {"fiscal 6253 0;\\xF3\\x03\\x01\\x00\\x03; 3030", "fiscal 6253 0;\\xF0\\x03\\x05\\x00+7900; 3030"});
    Parameters input;
    input.integer(1011, 3).text(1008, L"+7900").integer(LIBRVK_PARAM_TIMEOUT, 5);
    Utils::Properties output;
    const long before = link.emulator().commandsReceived();
    EXPECT_EQ(errorOf([&] { link.device().writeSalesNotice(input.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(link.emulator().commandsReceived() - before, 2);
}

TEST(Orbek50Channels, AMarkingCodeIsParsedByTheRegister)
{
    EmulatorDevice link;
    Parameters input;
    input.text(LIBRVK_PARAM_MARKING_CODE, L"0104600000000001215abcdefghijklm");
    Utils::Properties output;
    ASSERT_EQ(errorOf([&] { link.device().parseMarkingCode(input.list, output, Utils::Properties()); }), 0);
    ASSERT_NE(output.getLast(1162), nullptr);
    const Utils::CmdBuf form = output.getLast(1162)->asArray();
    ASSERT_GE(form.size(), 2u);
    EXPECT_EQ(form.constData()[0], 'D');
    EXPECT_EQ(form.constData()[1], 'M');
    output.reset();
    Parameters none;
    EXPECT_EQ(errorOf([&] { link.device().parseMarkingCode(none.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NO_REQUIRED_PARAM);
}
