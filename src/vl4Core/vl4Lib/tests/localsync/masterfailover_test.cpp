// The master terminal goes away while the venue works on, and comes back.
// Three terminals, each a process with its own store: over WebSocket peers
// inside a network namespace of the test's own (the master is the lowest
// election id), and through a mosquitto broker on 127.0.0.1 (the master is the
// terminal whose "terminal" section says so). The master goes in one of three
// ways: killed, quitting cleanly, stopped where it is (it answers nothing, its
// connections stay open), or, each terminal in a namespace of its own, its
// link cut while it runs on (it goes on working alone meanwhile). Just before, a non-master
// has changed a row and the master has made a change of its own that it holds
// back (its debounce is long). While it is away the others change rows; then
// it comes back from its store. Every change reaches every terminal, the
// terminal that is master when a change comes hands it to the cloud's outbox,
// one master is left, and every store ends with the same rows.

#include "hostprocess.h"
#include "localsynctestutil.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <iostream>
#include <memory>
#include <vector>

// A namespace of its own: the test files of the area are built together.
namespace masterfailover {

using localsynctest::waitFor;

const QString ItemStatus = QStringLiteral("SELECT status FROM receipt_item WHERE uuid = ?");
const QString BrokerUser = QStringLiteral("venue");
const QString Password = QStringLiteral("broker-pass-63");
// The cloud's outbox rows of a record.
const QString OutboxRows = QStringLiteral("SELECT COUNT(*) FROM sync WHERE name = 'receipt_item' AND entity_uuid = ?");
// The tables the changes of the test write.
const QStringList ChangedTables{QStringLiteral("receipt_item"), QStringLiteral("receipt_item_status_at")};

enum class Departure { Killed, Quits, Stopped, Cut };

struct Case
{
    const char* name;
    bool mqtt;
    Departure departure;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

QString item(int n)
{
    return QStringLiteral("item-%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString commentFlow(const QString& uuid, const QString& comment)
{
    const QJsonObject arguments{{"uuids_array", QJsonArray{uuid}}, {"comment", comment}};
    return QStringLiteral("flow change_receipt_item_comment ")
        + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

int peerCount(const HostProcess& host, int from)
{
    return host.lastEvent(QStringLiteral("peers"), from).value("count").toInt();
}

class MasterFailoverTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (const QString missing = makeVenueNetwork(GetParam().mqtt, BrokerUser, Password, broker, space); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        if (broker) {
            ASSERT_TRUE(broker->start()) << "mosquitto did not listen on 127.0.0.1";
        }
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), Password);
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        std::vector<const HostProcess*> shown;
        for (const auto& host : hosts)
            shown.push_back(host.get());
        printTranscripts(shown, broker.get());
    }

    // Terminal n (1..3); the first is the master and holds its own changes
    // back for longer, so that one is still unsent when it goes.
    void startTerminal(int n)
    {
        QStringList arguments{QStringLiteral("--uuid"), QStringLiteral("FAIL-%1").arg(n),
                              QStringLiteral("--terminal-user-id"), QString::number(n),
                              QStringLiteral("--terminal-name"), QStringLiteral("Kitchen %1").arg(n),
                              QStringLiteral("--seed-items"), QStringLiteral("12"),
                              QStringLiteral("--debounce-ms"), n == 1 ? QStringLiteral("1500") : QStringLiteral("50"),
                              QStringLiteral("--retry-ms"), QStringLiteral("200")};
        if (GetParam().mqtt) {
            arguments << broker->terminalArguments(BrokerUser);
            if (n != 1)
                arguments << QStringLiteral("--not-master");
        } else {
            arguments << quickPeerArguments();
        }
        if (hosts.size() < size_t(n + 1))
            hosts.resize(size_t(n + 1));
        if (!hosts[size_t(n)])
            hosts[size_t(n)] = std::make_unique<HostProcess>(dir.filePath(QStringLiteral("f%1").arg(n)), arguments);
        ASSERT_TRUE(hosts[size_t(n)]->start(spaceOf(n), environment))
            << hosts[size_t(n)]->standardError().right(3000).toStdString();
    }

    // Terminals 1, 2 and 3, started and seeing each other (events from `from` on).
    void startAllAndMeet(const int* from)
    {
        startAll();
        if (!HasFatalFailure()) {
            ASSERT_TRUE(allSee({1, 2, 3}, from));
        }
    }

    // Each of the three ends by itself.
    void quitAll()
    {
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(at(n).quit()) << n << ": " << at(n).standardError().right(3000).toStdString();
    }

    // Terminals 1, 2 and 3, in that order.
    void startAll()
    {
        for (int n = 1; n <= 3 && !HasFatalFailure(); ++n)
            startTerminal(n);
    }

    HostProcess& at(int n) { return *hosts.at(size_t(n)); }

    // The namespace terminal n runs in: with the link cut, one of its own.
    qint64 spaceOf(int n)
    {
        if (!space)
            return 0;
        if (GetParam().departure != Departure::Cut)
            return space->pid();
        if (!terminalSpaces[n])
            terminalSpaces[n] = space->addTerminalSpace(n);
        EXPECT_NE(terminalSpaces[n], 0) << space->failure().toStdString();
        return terminalSpaces[n];
    }

    // Runs a command on terminal n and waits for its flow's report.
    bool runFlow(int n, const QString& command)
    {
        const int from = at(n).eventCount();
        at(n).send(command);
        return at(n).waitForEvent([](const QJsonObject& e) { return e.value("event").toString() == "flow"; }, 30000,
                                  from)
            && at(n).lastEvent(QStringLiteral("flow"), from).value("ok").toBool();
    }

    bool allHold(const QList<int>& terminals, const QString& uuid, const QString& status, int timeoutMs = 30000)
    {
        for (int n : terminals) {
            if (!at(n).waitForValue(ItemStatus, {uuid}, status, timeoutMs)) {
                ADD_FAILURE() << uuid.toStdString() << " on terminal " << n << " is "
                              << at(n).scalar(ItemStatus, {uuid}).toString().toStdString() << ", not "
                              << status.toStdString();
                return false;
            }
        }
        return true;
    }

    // Waits until every WebSocket terminal of `terminals` sees the others.
    bool allSee(const QList<int>& terminals, const int* from)
    {
        if (GetParam().mqtt)
            return true;
        for (int n : terminals) {
            const int peers = int(terminals.size()) - 1;
            if (!at(n).waitForEvent([&](const QJsonObject&) { return peerCount(at(n), from[n]) == peers; }, 60000,
                                    from[n])) {
                ADD_FAILURE() << "terminal " << n << " sees " << peerCount(at(n), from[n]) << " peers, not " << peers;
                return false;
            }
        }
        return true;
    }

    // The rows of the changed tables alike on every terminal (waits for it).
    void expectSameRows()
    {
        for (const QString& table : ChangedTables) {
            QStringList each;
            const bool alike = waitFor([&] {
                each.clear();
                for (int n = 1; n <= 3; ++n)
                    each << tableRows(at(n), table);
                return each.count(each.first()) == each.size();
            }, 30000);
            EXPECT_TRUE(alike) << table.toStdString() << " differs:\n" << each.join("\n----\n").toStdString();
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<NetNamespace> space;
    std::unique_ptr<MosquittoBroker> broker;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<HostProcess>> hosts;
    qint64 terminalSpaces[4] = {0, 0, 0, 0};
};

TEST_P(MasterFailoverTest, TheOthersWorkOnWhileTheMasterIsAwayAndEveryStoreEndsAlikeWhenItIsBack)
{
    const bool mqtt = GetParam().mqtt;
    startAll();
    if (HasFatalFailure())
        return;
    if (GetParam().departure == Departure::Cut) {
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(at(n).readyEvent().value("port").toInt(), 3000) << "each terminal in a namespace of its own";
    }
    int from[4] = {0, 0, 0, 0};
    ASSERT_TRUE(allSee({1, 2, 3}, from));
    if (!mqtt) {
        ASSERT_TRUE(at(2).waitForEvent([&](const QJsonObject&) { return !reportsMaster(at(2)); }));
        ASSERT_TRUE(at(3).waitForEvent([&](const QJsonObject&) { return !reportsMaster(at(3)); }));
        ASSERT_TRUE(reportsMaster(at(1)));
    }
    // Everyone hears everyone.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(runFlow(n, QStringLiteral("status ") + item(n - 1)));
        ASSERT_TRUE(allHold({1, 2, 3}, item(n - 1), QStringLiteral("preparing")));
    }

    // Just before the master goes: a non-master's change that the master took
    // (and handed to the cloud), and one of the master's own, still unsent.
    ASSERT_TRUE(runFlow(3, QStringLiteral("status ") + item(3)));
    ASSERT_TRUE(allHold({1, 2, 3}, item(3), QStringLiteral("preparing")));
    EXPECT_TRUE(at(1).waitForValue(OutboxRows, {item(3)}, qlonglong(1)))
        << "the master hands what it took on to the cloud";
    ASSERT_TRUE(runFlow(1, QStringLiteral("status ") + item(4)));
    for (int n = 2; n <= 3; ++n)
        from[n] = at(n).eventCount();
    // The master holds its last change back for its debounce. Killed,
    // stopped or cut off, it sends nothing more once it is gone, so that is
    // looked at after it went. A clean quit takes its time (on a loaded
    // machine, longer than the debounce), and a change the debounce lets go
    // meanwhile goes out in order: so for a quit it is looked at before.
    const auto heldBack = [&] {
        EXPECT_EQ(at(2).scalar(ItemStatus, {item(4)}), QVariant(QStringLiteral("pending")))
            << "the master's last change had not gone out yet";
    };
    if (GetParam().departure == Departure::Quits)
        heldBack();
    switch (GetParam().departure) {
    case Departure::Killed:
        at(1).kill();
        break;
    case Departure::Quits:
        ASSERT_TRUE(at(1).quit()) << at(1).standardError().right(3000).toStdString();
        break;
    case Departure::Stopped:
        at(1).pause();
        break;
    case Departure::Cut:
        ASSERT_TRUE(space->setLinkUp(1, false)) << space->failure().toStdString();
        break;
    }
    if (GetParam().departure != Departure::Quits)
        heldBack();

    // The two others go on: over WebSocket, the next in line becomes master.
    ASSERT_TRUE(allSee({2, 3}, from));
    if (!mqtt) {
        ASSERT_TRUE(at(2).waitForEvent([&](const QJsonObject&) { return reportsMaster(at(2)); }, 60000, from[2]))
            << "a new master";
        EXPECT_FALSE(reportsMaster(at(3)));
    }
    ASSERT_TRUE(runFlow(2, QStringLiteral("status ") + item(5)));
    ASSERT_TRUE(runFlow(3, QStringLiteral("status ") + item(6)));
    ASSERT_TRUE(runFlow(3, QStringLiteral("status ") + item(3)));
    ASSERT_TRUE(allHold({2, 3}, item(5), QStringLiteral("preparing")));
    ASSERT_TRUE(allHold({2, 3}, item(6), QStringLiteral("preparing")));
    ASSERT_TRUE(allHold({2, 3}, item(3), QStringLiteral("ready")));
    if (!mqtt) {
        // What the new master took goes to its cloud outbox (the author's
        // own holds it as well).
        EXPECT_TRUE(at(2).waitForValue(OutboxRows, {item(6)}, qlonglong(1)))
            << "terminal 2 holds " << at(2).scalar(OutboxRows, {item(6)}).toInt() << " outbox rows of item-0006";
    }
    EXPECT_EQ(at(3).scalar(OutboxRows, {item(6)}), QVariant(qlonglong(1)));
    if (GetParam().departure == Departure::Cut) {
        // Cut off, the old master sees nobody and works on alone.
        ASSERT_TRUE(at(1).waitForEvent([&](const QJsonObject&) { return peerCount(at(1), 0) == 0; }, 60000));
        EXPECT_TRUE(reportsMaster(at(1)));
        ASSERT_TRUE(runFlow(1, QStringLiteral("status ") + item(11)));
        // Both sides write one row meanwhile: it ends alike everywhere.
        ASSERT_TRUE(runFlow(1, commentFlow(item(7), QStringLiteral("from the terminal cut off"))));
        ASSERT_TRUE(runFlow(2, commentFlow(item(7), QStringLiteral("from the new master"))));
    }

    // The old master comes back, from its store.
    for (int n = 1; n <= 3; ++n)
        from[n] = at(n).eventCount();
    if (GetParam().departure == Departure::Stopped) {
        at(1).resume();
    } else if (GetParam().departure == Departure::Cut) {
        ASSERT_TRUE(space->setLinkUp(1, true)) << space->failure().toStdString();
    } else {
        startTerminal(1);
    }
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(allSee({1, 2, 3}, from));
    // What it missed reaches it; what it held back reaches the others.
    ASSERT_TRUE(allHold({1, 2, 3}, item(5), QStringLiteral("preparing"), 60000));
    ASSERT_TRUE(allHold({1, 2, 3}, item(6), QStringLiteral("preparing"), 60000));
    ASSERT_TRUE(allHold({1, 2, 3}, item(3), QStringLiteral("ready"), 60000));
    ASSERT_TRUE(allHold({1, 2, 3}, item(4), QStringLiteral("preparing"), 60000));
    if (GetParam().departure == Departure::Cut) {
        ASSERT_TRUE(allHold({1, 2, 3}, item(11), QStringLiteral("preparing"), 60000));
    }
    if (!mqtt) {
        // It takes the role back; one master.
        EXPECT_TRUE(at(2).waitForEvent([&](const QJsonObject&) { return !reportsMaster(at(2)); }, 30000, from[2]));
        EXPECT_TRUE(reportsMaster(at(1)));
        EXPECT_FALSE(reportsMaster(at(2)));
        EXPECT_FALSE(reportsMaster(at(3)));
    }
    // What it took while it was back as master is handed to its cloud outbox.
    EXPECT_TRUE(at(1).waitForValue(QStringLiteral("SELECT COUNT(*) > 0 FROM sync WHERE name = 'receipt_item' "
                                                  "AND entity_uuid = ?"),
                                   {item(6)}, qlonglong(1)));

    // The venue works on as before.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(runFlow(n, QStringLiteral("status ") + item(7 + n)));
        ASSERT_TRUE(allHold({1, 2, 3}, item(7 + n), QStringLiteral("preparing")));
    }
    expectSameRows();
    for (int n = 1; n <= 3; ++n) {
        std::cout << "terminal " << n << " outbox rows of item-0003: " << at(n).scalar(OutboxRows, {item(3)}).toInt()
                  << ", of item-0006: " << at(n).scalar(OutboxRows, {item(6)}).toInt() << std::endl;
        EXPECT_TRUE(at(n).quit()) << n << ": " << at(n).standardError().right(3000).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Departures, MasterFailoverTest,
    ::testing::Values(Case{"websocket_killed", false, Departure::Killed}, Case{"websocket_quits", false, Departure::Quits},
                      Case{"websocket_stopped", false, Departure::Stopped}, Case{"websocket_cut", false, Departure::Cut},
                      Case{"mqtt_killed", true, Departure::Killed},
                      Case{"mqtt_quits", true, Departure::Quits}, Case{"mqtt_stopped", true, Departure::Stopped}),
    caseName);

// Round after round the master goes, each time in another way, while the two
// others are sending it changes; they change rows meanwhile, and it comes back.
// Every terminal changes its own items' comments, so that what each store
// must end with is known: the last comment each item was given.
class MasterFailoverRoundsTest : public MasterFailoverTest
{
};

TEST_P(MasterFailoverRoundsTest, NoChangeIsLostOverManyFailovers)
{
    int from[4] = {0, 0, 0, 0};
    startAllAndMeet(from);
    if (HasFatalFailure())
        return;
    QHash<QString, QString> expected; // item -> its last comment
    int changes = 0;
    // Terminal n changes the items i with i % 3 == n - 1 (of the seeded 12).
    const auto change = [&](int n, int round, int k, bool wait) {
        const QString uuid = item((n - 1) + 3 * ((round + k) % 4));
        const QString comment = QStringLiteral("t%1 round %2 change %3").arg(n).arg(round).arg(k);
        expected.insert(uuid, comment);
        ++changes;
        if (wait)
            return runFlow(n, commentFlow(uuid, comment));
        at(n).send(commentFlow(uuid, comment));
        return true;
    };
    const Departure ways[] = {Departure::Killed, Departure::Stopped, Departure::Quits,
                              Departure::Cut,    Departure::Killed,  Departure::Cut};
    int round = 0;
    for (const Departure way : ways) {
        ++round;
        SCOPED_TRACE(round);
        // Changes of the others on their way to the master, and one of its
        // own, when it goes.
        change(2, round, 0, false);
        change(3, round, 0, false);
        ASSERT_TRUE(change(1, round, 0, true));
        for (int n = 1; n <= 3; ++n)
            from[n] = at(n).eventCount();
        switch (way) {
        case Departure::Killed:
            at(1).kill();
            break;
        case Departure::Quits:
            ASSERT_TRUE(at(1).quit());
            break;
        case Departure::Stopped:
            at(1).pause();
            break;
        case Departure::Cut:
            ASSERT_TRUE(space->setLinkUp(1, false)) << space->failure().toStdString();
            break;
        }
        ASSERT_TRUE(allSee({2, 3}, from));
        ASSERT_TRUE(at(2).waitForEvent([&](const QJsonObject&) { return reportsMaster(at(2)); }, 60000, from[2]));
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(change(2, round, k, true));
            ASSERT_TRUE(change(3, round, k, true));
        }
        if (way == Departure::Cut) {
            ASSERT_TRUE(change(1, round, 1, true)) << "the terminal cut off works on alone";
        }
        for (int n = 1; n <= 3; ++n)
            from[n] = at(n).eventCount();
        switch (way) {
        case Departure::Stopped:
            at(1).resume();
            break;
        case Departure::Cut:
            ASSERT_TRUE(space->setLinkUp(1, true)) << space->failure().toStdString();
            break;
        default:
            startTerminal(1);
            if (HasFatalFailure())
                return;
        }
        ASSERT_TRUE(allSee({1, 2, 3}, from));
        ASSERT_TRUE(at(2).waitForEvent([&](const QJsonObject&) { return !reportsMaster(at(2)); }, 60000, from[2]))
            << "the old master takes the role back";
        EXPECT_TRUE(reportsMaster(at(1)));
        EXPECT_FALSE(reportsMaster(at(3)));
    }

    // Every store ends with every item's last comment, and with the same rows.
    const QString comment = QStringLiteral("SELECT IFNULL(comment, '') FROM receipt_item WHERE uuid = ?");
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        for (int n = 1; n <= 3; ++n) {
            EXPECT_TRUE(at(n).waitForValue(comment, {it.key()}, it.value()))
                << it.key().toStdString() << " on terminal " << n << ": "
                << at(n).scalar(comment, {it.key()}).toString().toStdString() << ", not "
                << it.value().toStdString();
        }
    }
    expectSameRows();
    std::cout << "rounds: " << round << ", changes: " << changes << std::endl;
    quitAll();
}

INSTANTIATE_TEST_SUITE_P(EachTerminalInItsOwnNamespace, MasterFailoverRoundsTest,
                         ::testing::Values(Case{"websocket", false, Departure::Cut}),
                         caseName);

// A terminal the master lost (killed: the master itself does not dial lost
// peers, the others do) starts again while its link is still down, as after a
// power cut when the program is up before the network: its announcement goes
// nowhere. Once its link is up, the master finds it all the same, and what
// either of them changes reaches the other.
class LostTerminalTest : public MasterFailoverTest
{
};

TEST_P(LostTerminalTest, ATerminalBackBeforeItsLinkIsFoundByEveryTerminalOnceTheLinkIsUp)
{
    int from[4] = {0, 0, 0, 0};
    startAllAndMeet(from);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(at(3).waitForEvent([&](const QJsonObject&) { return !reportsMaster(at(3)); }));

    for (int n = 1; n <= 3; ++n)
        from[n] = at(n).eventCount();
    at(3).kill();
    ASSERT_TRUE(allSee({1, 2}, from));
    ASSERT_TRUE(space->setLinkUp(3, false)) << space->failure().toStdString();
    from[3] = at(3).eventCount();
    startTerminal(3);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(space->setLinkUp(3, true)) << space->failure().toStdString();

    ASSERT_TRUE(runFlow(3, QStringLiteral("status ") + item(0)));
    ASSERT_TRUE(runFlow(1, QStringLiteral("status ") + item(1)));
    EXPECT_TRUE(allHold({1, 2, 3}, item(0), QStringLiteral("preparing")));
    EXPECT_TRUE(allHold({1, 2, 3}, item(1), QStringLiteral("preparing")));
    EXPECT_TRUE(allSee({1, 2, 3}, from));
    EXPECT_TRUE(reportsMaster(at(1)));
    EXPECT_FALSE(reportsMaster(at(3))) << "one master";
    expectSameRows();
    quitAll();
}

INSTANTIATE_TEST_SUITE_P(EachTerminalInItsOwnNamespace, LostTerminalTest,
                         ::testing::Values(Case{"websocket", false, Departure::Cut}),
                         caseName);

// Through the broker, a master that was away takes the changes made while it
// was away: the other terminal sends them again from the master's mark once
// it hears the master, and each counts as delivered only once the master has
// written it and confirmed it. The master quits while it is still writing
// them: what it took, it writes before it ends. What it had not confirmed by
// then comes again with its next start, so the store is whole after that
// start.
class BrokerBacklogTest : public MasterFailoverTest
{
};

TEST_P(BrokerBacklogTest, AMasterQuittingWhileItTakesTheBrokersBacklogWritesAllOfItFirst)
{
    for (int n = 1; n <= 2; ++n) {
        startTerminal(n);
        if (HasFatalFailure())
            return;
    }
    const auto connected = [](const QJsonObject& e) {
        return e.value("event").toString() == "connected" && e.value("value").toBool();
    };
    ASSERT_TRUE(at(1).waitForEvent(connected));
    ASSERT_TRUE(at(2).waitForEvent(connected));
    ASSERT_TRUE(runFlow(2, QStringLiteral("status ") + item(0)));
    ASSERT_TRUE(allHold({1}, item(0), QStringLiteral("preparing")));
    ASSERT_TRUE(at(1).quit());

    // While it is away, one message a change: three comments on each item.
    QHash<QString, QString> expected;
    for (int k = 1; k <= 3; ++k) {
        for (int i = 0; i < 12; ++i) {
            const QString comment = QStringLiteral("comment %1").arg(k);
            ASSERT_TRUE(runFlow(2, commentFlow(item(i), comment)));
            expected.insert(item(i), comment);
        }
    }
    const int from = at(1).eventCount();
    startTerminal(1);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(at(1).waitForEvent([](const QJsonObject& e) { return e.value("event").toString() == "applied"; },
                                   30000, from));
    ASSERT_TRUE(at(1).quit()) << at(1).standardError().right(3000).toStdString();

    const QString comment = QStringLiteral("SELECT IFNULL(comment, '') FROM receipt_item WHERE uuid = ?");
    int behind = 0;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        behind += at(1).scalar(comment, {it.key()}).toString() != it.value();
    std::cout << behind << " of " << expected.size() << " items still behind when the master ended" << std::endl;

    startTerminal(1);
    if (HasFatalFailure())
        return;
    // Once one item has waited in vain, the others are only looked at.
    QStringList missing;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (!at(1).waitForValue(comment, {it.key()}, it.value(), missing.isEmpty() ? 30000 : 0))
            missing << it.key() + QLatin1Char(':') + at(1).scalar(comment, {it.key()}).toString();
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " of " << expected.size()
                                   << " items lack their last comment after the next start: "
                                   << missing.join(", ").toStdString();
    EXPECT_TRUE(at(1).quit());
    EXPECT_TRUE(at(2).quit());
}

INSTANTIATE_TEST_SUITE_P(Broker, BrokerBacklogTest, ::testing::Values(Case{"mqtt", true, Departure::Quits}),
                         caseName);

} // namespace masterfailover
