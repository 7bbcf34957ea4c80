// Terminals that change the same rows within one second, each a process with
// its own store: over WebSocket peers (three terminals in a network namespace
// of the test's own, one of them the master) and through a mosquitto broker
// on 127.0.0.1 (two terminals). The flows' clock of every terminal stands at
// the same second, so that every change carries one "updated_at"; the last
// terminal holds its own changes back longer before sending them (as a
// terminal does by default), so that the others' arrive first. Once the
// changes have gone round, every store holds the same rows, and a terminal's
// later change of the second is not undone by its earlier one.

#include "localsynctestutil.h"
#include "venuenetworktest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <iostream>
#include <memory>
#include <vector>

using localsynctest::commentFlowCommand;
using localsynctest::waitFor;

namespace {

// The second every flow of every terminal is made in (after the seed's).
const QString FlowTime = QStringLiteral("1700000600");

const QString ItemRow = QStringLiteral("SELECT status || '|' || IFNULL(comment, '') FROM receipt_item WHERE uuid = ?");

class SameSecondTest : public VenueNetworkTest
{
protected:
    SameSecondTest() : VenueNetworkTest(QStringLiteral("broker-pass-57")) {}

    void startAll()
    {
        // An item with a comment from before the second of the changes.
        const QString seedFile = dir.filePath(QStringLiteral("seed.json"));
        QFile seed(seedFile);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(R"([{"sql": "UPDATE receipt_item SET comment = 'no onions' WHERE uuid = 'item-0008'", "values": []}])");
        seed.close();
        for (int n = 1; n <= GetParam().terminals; ++n) {
            const bool last = n == GetParam().terminals;
            const QStringList arguments = terminalArguments(QStringLiteral("SAME"), n,
                {QStringLiteral("--seed-items"), QStringLiteral("9"),
                 QStringLiteral("--seed-file"), seedFile,
                 QStringLiteral("--flow-time"), FlowTime,
                 QStringLiteral("--debounce-ms"), last ? QStringLiteral("1500") : QStringLiteral("50"),
                 QStringLiteral("--retry-ms"), QStringLiteral("200")});
            ASSERT_TRUE(startTerminal(QStringLiteral("s%1").arg(n), arguments))
                << hosts.back()->standardError().right(3000).toStdString();
        }
        // Every terminal hears a change of every other one.
        for (size_t n = 0; n < hosts.size(); ++n)
            ASSERT_TRUE(runFlow(n, QStringLiteral("status item-000%1").arg(n)));
        for (size_t n = 0; n < hosts.size(); ++n)
            ASSERT_TRUE(allHold(QStringLiteral("item-000%1").arg(n), QStringLiteral("preparing|")));
    }

    bool allHold(const QString& item, const QString& row, int timeoutMs = 30000)
    {
        for (const auto& host : hosts) {
            if (!host->waitForValue(ItemRow, {item}, row, timeoutMs))
                return false;
        }
        return true;
    }

    // The item as every terminal holds it; empty when they differ.
    QString commonRow(const QString& item, QStringList* each) const
    {
        each->clear();
        for (const auto& host : hosts)
            *each << host->scalar(ItemRow, {item}).toString();
        return each->count(each->first()) == each->size() ? each->first() : QString();
    }
};

} // namespace

TEST_P(SameSecondTest, ChangesOfOneItemInOneSecondOnTwoTerminalsEndAlikeOnEveryTerminal)
{
    startAll();
    if (HasFatalFailure())
        return;
    // The two terminals that change the rows: with three, the two that are
    // not the master (the first started is).
    const size_t first = hosts.size() - 2;
    const size_t second = hosts.size() - 1;
    struct Case
    {
        const char* what;
        QString item;
        QStringList onFirst;
        QStringList onSecond;
        QStringList ends; // what every terminal may end with
    };
    const QList<Case> cases{
        {"a comment each", QStringLiteral("item-0004"), {commentFlowCommand("item-0004", "no onions")},
         {commentFlowCommand("item-0004", "extra hot")}, {"pending|no onions", "pending|extra hot"}},
        {"one status change on one, two on the other", QStringLiteral("item-0005"),
         {QStringLiteral("status item-0005")}, {QStringLiteral("status item-0005"), QStringLiteral("status item-0005")},
         {"ready|"}},
        {"a comment on one, a status change on the other", QStringLiteral("item-0006"),
         {commentFlowCommand("item-0006", "no onions")}, {QStringLiteral("status item-0006")}, {"preparing|no onions"}},
        {"a comment cleared on one, a status change on the other", QStringLiteral("item-0008"),
         {commentFlowCommand("item-0008", "")}, {QStringLiteral("status item-0008")}, {"preparing|"}},
    };
    for (const Case& c : cases) {
        // Both at once: the commands go out before either flow has reported.
        for (qsizetype i = 0; i < qMax(c.onFirst.size(), c.onSecond.size()); ++i) {
            if (i < c.onFirst.size())
                hosts.at(first)->send(c.onFirst.at(i));
            if (i < c.onSecond.size()) {
                ASSERT_TRUE(runFlow(second, c.onSecond.at(i))) << c.what;
            }
        }
        QStringList each;
        const bool alike = waitFor([&] { return !commonRow(c.item, &each).isEmpty(); }, 20000);
        EXPECT_TRUE(alike) << c.what << ": the terminals hold " << each.join(", ").toStdString();
        if (alike) {
            EXPECT_TRUE(c.ends.contains(each.first()))
                << c.what << ": every terminal holds " << each.first().toStdString();
        }
    }

    // Settled: a change of each changing terminal made after the others has
    // reached every store, and the rows are still alike.
    ASSERT_TRUE(runFlow(first, QStringLiteral("status item-0007")));
    ASSERT_TRUE(allHold(QStringLiteral("item-0007"), QStringLiteral("preparing|")));
    ASSERT_TRUE(runFlow(second, QStringLiteral("status item-0007")));
    ASSERT_TRUE(allHold(QStringLiteral("item-0007"), QStringLiteral("ready|")));
    for (const Case& c : cases) {
        QStringList each;
        EXPECT_FALSE(commonRow(c.item, &each).isEmpty()) << c.what << ": " << each.join(", ").toStdString();
    }
    for (const auto& host : hosts)
        EXPECT_TRUE(host->quit()) << host->standardError().right(3000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, SameSecondTest,
                         ::testing::Values(VenueTransport{"websocket", 3}, VenueTransport{"mqtt", 2}),
                         venueTransportName);
