// One field written on two terminals within the same second, each a process
// with its own store (over WebSocket peers in a network namespace of the
// test's own, and through a mosquitto broker on 127.0.0.1): every terminal
// settles the tie the same way, its own writes included, whichever came
// first, so that they end alike. The flows' clock of both terminals stands at
// one second; each holds its changes back 1.5 s before sending them, so that
// two changes made together cross.

#include "localsynctestutil.h"
#include "venuenetworktest.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using localsynctest::commentFlowCommand;
using localsynctest::waitFor;

namespace {

const QString TieSecond = QStringLiteral("1700000600");

const QString Comment = QStringLiteral("SELECT IFNULL(comment, '') FROM receipt_item WHERE uuid = ?");

class SecondTieTest : public VenueNetworkTest
{
protected:
    SecondTieTest() : VenueNetworkTest(QStringLiteral("broker-pass-61")) {}

    QStringList comments(const QString& item) const
    {
        QStringList each;
        for (const auto& host : hosts)
            each << host->scalar(Comment, {item}).toString();
        return each;
    }
};

} // namespace

TEST_P(SecondTieTest, BothTerminalsSettleATieOfOneSecondAlikeTheirOwnWritesIncluded)
{
    for (int n = 1; n <= 2; ++n) {
        const QStringList arguments = terminalArguments(QStringLiteral("TIE"), n,
            {QStringLiteral("--seed-items"), QStringLiteral("6"),
             QStringLiteral("--flow-time"), TieSecond,
             QStringLiteral("--debounce-ms"), QStringLiteral("1500"),
             QStringLiteral("--retry-ms"), QStringLiteral("200")});
        ASSERT_TRUE(startTerminal(QStringLiteral("t%1").arg(n), arguments))
            << hosts.back()->standardError().right(3000).toStdString();
    }
    // Both hear each other.
    ASSERT_TRUE(runFlow(0, QStringLiteral("status item-0000")));
    ASSERT_TRUE(hosts.at(1)->waitForValue(QStringLiteral("SELECT status FROM receipt_item WHERE uuid = 'item-0000'"), {},
                                          QStringLiteral("preparing"), 30000));

    struct Case
    {
        const char* what;
        QString item;
        bool receivedFirst; // the second terminal writes once it holds the first one's value
        QString first;      // the first terminal's comment
        QString second;     // the second terminal's comment
        QString ends;       // what both must end with
    };
    const QList<Case> cases{
        // The second terminal writes over what it took in that second: it
        // settles its own write as it settles a received one, the greater
        // value holds (and on the first terminal alike).
        {"received first, the own write the smaller value", QStringLiteral("item-0001"), true,
         QStringLiteral("no onions"), QStringLiteral("extra hot"), QStringLiteral("no onions")},
        {"received first, the own write the greater value", QStringLiteral("item-0002"), true,
         QStringLiteral("extra hot"), QStringLiteral("no onions"), QStringLiteral("no onions")},
        // Both write before either has the other's: the greater value holds.
        {"own writes first", QStringLiteral("item-0003"), false, QStringLiteral("extra hot"),
         QStringLiteral("no onions"), QStringLiteral("no onions")},
        {"equal values", QStringLiteral("item-0004"), false, QStringLiteral("no onions"), QStringLiteral("no onions"),
         QStringLiteral("no onions")},
        {"equal values, received first", QStringLiteral("item-0005"), true, QStringLiteral("no onions"),
         QStringLiteral("no onions"), QStringLiteral("no onions")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.receivedFirst) {
            ASSERT_TRUE(runFlow(0, commentFlowCommand(c.item, c.first)));
            ASSERT_TRUE(hosts.at(1)->waitForValue(Comment, {c.item}, c.first, 30000));
            ASSERT_TRUE(runFlow(1, commentFlowCommand(c.item, c.second)));
        } else {
            hosts.at(0)->send(commentFlowCommand(c.item, c.first));
            ASSERT_TRUE(runFlow(1, commentFlowCommand(c.item, c.second)));
        }
        QStringList each;
        const bool settled = waitFor(
            [&] {
                each = comments(c.item);
                return each.count(c.ends) == each.size();
            },
            20000);
        EXPECT_TRUE(settled) << "the terminals hold " << each.join(" / ").toStdString();
    }
    for (const auto& host : hosts)
        EXPECT_TRUE(host->quit()) << host->standardError().right(3000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, SecondTieTest,
                         ::testing::Values(VenueTransport{"websocket", 2}, VenueTransport{"mqtt", 2}),
                         venueTransportName);
