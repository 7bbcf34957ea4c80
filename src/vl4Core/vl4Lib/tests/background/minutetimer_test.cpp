// The minute timer arms for the turn of the next wall-clock minute; the
// terminal update service keeps its script and does nothing here.
#include "backgroundtest.h"

#include "services/updateterminal/updateterminalservice.h"
#include "utils/minutetimer.h"

#include <QSignalSpy>

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms));
}

} // namespace

TEST(MinuteTimer, ArmsForTheFirstSecondOfTheNextMinute)
{
    const struct
    {
        QDateTime now;
        int interval;
    } cases[] = {{at(10, 15, 0), 60000}, {at(10, 15, 59, 999), 1000}, {at(10, 15, 42, 300), 18000}};
    for (const auto& c : cases) {
        MinuteTimer timer([&] { return c.now; });
        EXPECT_TRUE(timer.isActive());
        EXPECT_EQ(timer.interval(), c.interval) << c.now.toString().toStdString();
    }
}

TEST(MinuteTimer, EachTimeoutRearmsFromTheNewTimeAndStopEndsIt)
{
    QDateTime now = at(10, 15, 42, 300);
    MinuteTimer timer([&] { return now; });
    QSignalSpy ticks(&timer, &MinuteTimer::timeout);

    now = at(10, 16, 0, 300);
    QMetaObject::invokeMethod(&timer, "onMinuteTimeOut");
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(timer.interval(), 60000) << "the next turn is a whole minute away";

    now = at(10, 20, 30); // the wall clock jumped
    QMetaObject::invokeMethod(&timer, "onMinuteTimeOut");
    EXPECT_EQ(timer.interval(), 30000);

    timer.stop();
    EXPECT_FALSE(timer.isActive());
}

TEST(MinuteTimer, FiresOnTheRealClock)
{
    // A clock one second before the turn: the shot is due within a second.
    MinuteTimer timer([] { return at(10, 15, 59); });
    QSignalSpy ticks(&timer, &MinuteTimer::timeout);
    EXPECT_TRUE(bgtest::waitUntil([&] { return ticks.count() >= 1; }));
}

TEST(UpdateTerminalService, KeepsTheDesktopScriptAndDoesNothing)
{
    UpdateTerminalService service(nullptr);
    const QString script = service.script();
    EXPECT_TRUE(script.contains(QStringLiteral("$ExePath")));
    EXPECT_TRUE(script.contains(QStringLiteral("$ArchivePath")));
    EXPECT_TRUE(script.contains(QStringLiteral("7za.exe")));
    EXPECT_TRUE(script.contains(QStringLiteral("Произошла ошибка при обновлении: ")));
    for (int i = 0; i < 3; ++i) {
        service.stop();
        service.run();
        service.run();
    }
    EXPECT_EQ(service.script(), script);
}
