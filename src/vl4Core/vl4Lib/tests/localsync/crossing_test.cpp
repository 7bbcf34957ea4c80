// Two terminals change different fields of one receipt item at once (see
// crossingtest.h), over WebSocket peers and through a mosquitto broker,
// within the debounce and across a cut link (the broker down): in each
// round both changes end on both stores, and the messages are bounded.
//
// Four rounds a case: both orders of the two changes, each made first on the
// master and on the other terminal. Each round crosses for sure (the second
// change is made a second later than the first and before the first reached
// its terminal), and a rule that passes over the older change set whole loses
// the earlier change in every round: one round of each kind shows it, the
// others show that the order and the roles do not matter.

#include "crossingtest.h"

namespace {

class LanCrossingTest : public CrossingTest
{
protected:
    LanCrossingTest() : CrossingTest(QStringLiteral("broker-pass-110")) {}

    QStringList moreArguments(int) const override { return {QStringLiteral("--seed-items"), QStringLiteral("16")}; }
};

QStringList seededItems()
{
    QStringList items;
    for (int i = 0; i < 16; ++i)
        items << QStringLiteral("item-%1").arg(i, 4, 10, QLatin1Char('0'));
    return items;
}

} // namespace

TEST_P(LanCrossingTest, AStatusAndACommentOfOneItemThatCrossEndOnBothTerminals)
{
    crossEveryRound(seededItems());
}

INSTANTIATE_TEST_SUITE_P(BothTransports, LanCrossingTest,
                         ::testing::ValuesIn(CrossingCases), crossingCaseName);
