// Time-outs of the driver across a step of the wall clock (NTP correcting a terminal that
// booted at a stale date, a manager setting the clock): the ticks that measure them do not see
// the step, so a wait neither ends at once nor lasts as long as the step.
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_listener.h"
#include "stepped_wall_clock.h"
#include "transports/tcp_port.h"
#include "utils/exception.h"
#include "utils/time_utils.h"

using namespace Rvk10;

namespace {

struct Step {
    const char *name;
    std::int64_t ms;
};

const Step steps[] = {
    {"an hour forward", 3600 * 1000},
    {"an hour back", -3600 * 1000},
    {"a day back", -24 * 3600 * 1000},
};

class WallClockStep : public ::testing::Test {
protected:
    void TearDown() override { SteppedWallClock::reset(); }
};

}

TEST_F(WallClockStep, TicksDoNotSeeIt)
{
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        SteppedWallClock::reset();
        const std::time_t wallBefore = std::time(nullptr);
        const std::uint64_t start = Utils::TimeUtils::tickCount();
        SteppedWallClock::step(step.ms);
        const std::time_t wallAfter = std::time(nullptr);
        const std::uint64_t now = Utils::TimeUtils::tickCount();
        // The program's wall clock took the step (a minute of slack for a slow machine).
        EXPECT_NEAR(static_cast<double>(wallAfter - wallBefore), static_cast<double>(step.ms / 1000), 60.0);
        EXPECT_GE(now, start) << "ticks never go back";
        EXPECT_LT(now - start, std::uint64_t(60000)) << "the step is no time passed";
        EXPECT_TRUE(Utils::TimeUtils::wait(start, 60000)) << "a time-out of a minute has not ended";
    }
}

TEST_F(WallClockStep, ATcpReadWaitsOutItsOwnTime)
{
    LoopbackListener listener;
    for (bool fast : {false, true}) {
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(step.name) + (fast ? ", fast port" : ", plain port"));
            SteppedWallClock::reset();
            std::unique_ptr<Ports::TcpPort> port(Ports::TcpPort::create(fast, Ports::TcpPort::TAG));
            port->setHost(L"127.0.0.1");
            port->setPort(listener.port());
            port->setWaitTimeouts(30000, 100, 0);
            ASSERT_NO_THROW(port->open());
            const int peer = listener.accept();
            ASSERT_GE(peer, 0);
            ASSERT_EQ(::send(peer, "abc", 3, 0), 3);
            // Every look at the wall clock finds it stepped since the last one.
            SteppedWallClock::stepAfterEachReading(step.ms);
            unsigned char buffer[3] = {};
            EXPECT_EQ(port->read(buffer, 3), 3) << "the bytes that came are read: the step ended no time-out";
            SteppedWallClock::reset();
            ::close(peer);
            port->close();
        }
    }
}
