/*
 * Checks a filter that drops a notice when the same text was seen less than a window ago, with a
 * clock moved by hand so that no test has to wait. Timed pushes are played against a filter with a
 * window of 300 seconds. A text is cut to its first 4096 units and then looked up, and the lookup
 * itself stores or renews the time, so steady repeats stay silent.
 */
#include "appcore/pushdecimator.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// A clock the test moves by hand.
struct FakeClock
{
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    PushDecimator::Clock clock()
    {
        // Captures this and reads now at the moment of the call, so later moves are seen by the
        // filter. The FakeClock must therefore outlive the decimator and stay in place.
        return [this] { return now; };
    }
    // Offsets count from the fixed start and not from the current time, so steps do not add up,
    // and a negative one sets the clock back.
    void at(qint64 secondsFromStart, const QDateTime& start) { now = start.addSecs(secondsFromStart); }
};

struct Push
{
    qint64 atSecond;
    QString text;
    bool force;
    bool expectEmitted;
};

struct Scenario
{
    const char* name;
    QList<Push> pushes;
};

// The filter as the core applies it: forced notices bypass it entirely.
bool emitted(PushDecimator& decimator, const Push& push)
{
    const QString text = PushDecimator::cut(push.text);
    // The short circuit matters: for a forced push isDuplicate() is not called, and since that
    // call also records the time, the stored one stays as it was.
    return push.force || !decimator.isDuplicate(text);
}

} // namespace

TEST(PushDecimator, RepeatTable)
{
    const QString a = QStringLiteral("Ошибка печати");
    const QString b = QStringLiteral("Другая ошибка");
    // In the first row the push at 500 is dropped because the repeat at 250 renewed the time,
    // leaving a gap of 250. The limit is strict: 299 is dropped, 300 passes. With the clock set
    // back to -1000 the gap is negative and counts as short, the time becomes -1000, then -701
    // after a gap of 299, and -401 passes with exactly 300.
    const QList<Scenario> scenarios{
        {"repeats within the window are dropped and renew the time",
         {{0, a, false, true}, {100, a, false, false}, {250, a, false, false}, {500, a, false, false}}},
        {"exactly the window apart passes", {{0, a, false, true}, {300, a, false, true}}},
        {"just under the window is dropped", {{0, a, false, true}, {299, a, false, false}}},
        {"a forced notice passes and leaves the stored time",
         {{0, a, false, true}, {100, a, true, true}, {200, a, false, false}}},
        {"different texts do not interfere", {{0, a, false, true}, {1, b, false, true}, {2, a, false, false}}},
        {"clock set back: a repeat is dropped and its time moves back",
         {{0, a, false, true}, {-1000, a, false, false}, {-701, a, false, false}, {-401, a, false, true}}},
    };

    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        FakeClock clock;
        const QDateTime start = clock.now;
        PushDecimator decimator(300, clock.clock());
        for (const Push& push : scenario.pushes) {
            clock.at(push.atSecond, start);
            EXPECT_EQ(emitted(decimator, push), push.expectEmitted) << "at " << push.atSecond << " s";
        }
    }
}

TEST(PushDecimator, TextsEqualInTheirFirst4096UnitsAreOneNotice)
{
    FakeClock clock;
    PushDecimator decimator(300, clock.clock());
    const QString head(4096, QLatin1Char('x'));
    const QString first = head + QStringLiteral("first tail");
    const QString second = head + QStringLiteral("second tail");

    EXPECT_EQ(PushDecimator::cut(first).size(), 4096);
    EXPECT_EQ(PushDecimator::cut(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_FALSE(decimator.isDuplicate(PushDecimator::cut(first)));
    // The first call stored the cut text, so the second one, equal after cutting, finds it.
    EXPECT_TRUE(decimator.isDuplicate(PushDecimator::cut(second)));
}

TEST(PushDecimator, EntriesOlderThanTwiceTheWindowArePrunedWhenANoticePasses)
{
    FakeClock clock;
    const QDateTime start = clock.now;
    PushDecimator decimator(300, clock.clock());

    EXPECT_FALSE(decimator.isDuplicate(QStringLiteral("old")));
    clock.at(400, start);
    EXPECT_FALSE(decimator.isDuplicate(QStringLiteral("recent")));
    EXPECT_EQ(decimator.size(), 2);

    // A dropped repeat does not prune.
    clock.at(601, start);
    EXPECT_TRUE(decimator.isDuplicate(QStringLiteral("recent")));
    EXPECT_EQ(decimator.size(), 2);

    // A passing notice prunes "old" (601 s > 600 s) but keeps "recent".
    EXPECT_FALSE(decimator.isDuplicate(QStringLiteral("new")));
    EXPECT_EQ(decimator.size(), 2);

    // After its removal "old" is new again.
    EXPECT_FALSE(decimator.isDuplicate(QStringLiteral("old")));
}
