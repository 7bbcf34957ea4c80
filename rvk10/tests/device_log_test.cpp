// The device log reader: switching the register's log stream on, and the chunks written to
// the device-debug log in order; end to end from the register emulator's log channel.
#include <fstream>
#include <mutex>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "both_at_once.h"
#include "emulator_link.h"
#include "transports/orbek50_logger.h"
#include "transports/transport_data_listener.h"
#include "utils/os_utils.h"

using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Takes the link's place: keeps what the reader sends, with its channel, under a lock because a
// restart may send from another thread.
struct Sent : OnTransportDataListener {
    std::mutex mutex;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> messages;
    void onTransportDataReady(int channel, const std::vector<std::uint8_t> &data) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        messages.emplace_back(channel, data);
    }
};

std::string deviceLog()
{
    std::ifstream in(Rvk10::Utils::OSUtils::documentsFilePath("suite10/logs/device_debug.log"));
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool waitForLog(const std::string &text)
{
    // 300 looks with 20 ms between them, so a text that never comes costs about six seconds. The
    // file is read anew at each look, as the reader may still be adding to it.
    for (int i = 0; i < 300; ++i) {
        if (deviceLog().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}

TEST(DeviceLog, SwitchesTheStreamOnAndWritesChunksInOrder)
{
    Sent sent;
    Orbek50Logger reader(&sent, L"0149000000000001");
    reader.start();
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(sent.messages[0].first, 0xF5);
    EXPECT_EQ(sent.messages[0].second, std::vector<std::uint8_t>{0x01});
    reader.onDataReceived({0x11, 0x12});
    reader.onDataReceived({0x21});
    // Waiting for the later chunk is enough, since chunks are written in order. Were the first one
    // missing, find would give npos, the largest value, and the comparison below would fail.
    ASSERT_TRUE(waitForLog("(0149000000000001) 21"));
    const std::string log = deviceLog();
    EXPECT_LT(log.find("(0149000000000001) 11 12"), log.find("(0149000000000001) 21"));
    reader.onTransportReinit();
    EXPECT_EQ(sent.messages.size(), 2u) << "a re-established link switches the stream on again";
    reader.stop();
    // Measured after the first stop, so that whatever that one logs does not count.
    const std::size_t stops = deviceLog().size();
    reader.stop();
    EXPECT_EQ(deviceLog().size(), stops) << "stopping a stopped reader logs nothing";
}

// The link restarts the reader from the exchange thread when it finds the register's link
// re-established, while the handle's close stops it on the caller's thread.
TEST(DeviceLog, RestartedByTheLinkWhileClosedFromAnotherThread)
{
    Sent sent;
    Orbek50Logger reader(&sent, L"0149000000000002");
    reader.start();
    const int rounds = 40;
    // Either call may come last, so a round can end with the reader running or stopped. The stop
    // after the loop settles it before the state is checked.
    for (int round = 0; round < rounds; ++round)
        callBothAtOnce([&] { reader.onTransportReinit(); }, [&] { reader.stop(); });
    reader.stop();
    EXPECT_FALSE(reader.isStarted());
    // One message from the first start and one from each of the 40 restarts make 41; a stop sends
    // none.
    EXPECT_EQ(sent.messages.size(), static_cast<std::size_t>(rounds + 1)) << "each restart switches the stream on";
    reader.start();
    EXPECT_TRUE(reader.isStarted());
    reader.onDataReceived({0x5A, 0x5B});
    EXPECT_TRUE(waitForLog("(0149000000000002) 5A 5B")) << "the reader writes after the rounds";
    reader.stop();
    EXPECT_FALSE(reader.isStarted());
}

TEST(DeviceLog, ChunksFromTheRegisterReachTheDeviceDebugLog)
{
    EmulatorDevice link;
    // The log file is shared with the first test, which uses the same number, so these bytes
    // differ from its chunks and an older line cannot satisfy the wait.
    ASSERT_EQ(link.emulator().control("send log 4C 4F 47 2D 31"), "OK");
    EXPECT_TRUE(waitForLog("(0149000000000001) 4C 4F 47 2D 31")) << "delivered by the poll thread";
}
