// Two terminals, each a process with its own store, over one transport
// while changes are made on both at random and the link between them is
// lost, round after round. At the end the stores hold the same rows, every
// item holds the last change made to it (no change lost, none taken twice),
// and the time the two took to agree once everything was up is printed.
// Every change is made after the one before it of its item has been written
// (a terminal is killed once its flows have reported), so what a kill can
// take is only what is on its way between the terminals.
//
// The transports: a mosquitto broker on 127.0.0.1 (by default without
// persistence: a broker that dies forgets what it held), each round killing
// one of the three in turn (the first terminal, the broker, the second
// terminal); and WebSocket peers in a network namespace of the test's own,
// where a kill of either terminal in turn stands for the link's loss.
//
// Some rounds cross two changes of one item: its kitchen status on one
// terminal and its comment on the other, together, or one of them while the
// other terminal (or the broker) is away; both must hold on both stores.
//
// Rounds: VL_LOCALSYNC_CHAOS_ROUNDS (default 30, a short run for every test
// run); the random seed: VL_LOCALSYNC_CHAOS_SEED;
// VL_LOCALSYNC_CHAOS_PERSISTENCE=1 runs the broker with its persistence (it
// then keeps what it held across a kill, as far as it had written it);
// VL_LOCALSYNC_CHAOS_ITEMS, the items (at least 16, default 120);
// VL_LOCALSYNC_CHAOS_STATUS_STEPS=2, two status changes an item instead of one.

#include "hostprocess.h"
#include "localsynctestutil.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

// A namespace of its own: the test files of the area are built together.
namespace chaos {

using localsynctest::waitFor;

const QString BrokerUser = QStringLiteral("venue");
const QString Password = QStringLiteral("broker-pass-96");
const QStringList ChangedTables{QStringLiteral("receipt_item"), QStringLiteral("receipt_item_status_at")};
const QString Comment = QStringLiteral("SELECT IFNULL(comment, '') FROM receipt_item WHERE uuid = ?");
const QString Status = QStringLiteral("SELECT status FROM receipt_item WHERE uuid = ?");
const QString UpdatedAt = QStringLiteral("SELECT updated_at FROM receipt_item WHERE uuid = ?");
// Items of each terminal (the first the even ones, the second the odd ones,
// below the shared ones): it alone changes their status, and their comment
// but where a crossing gives the other terminal a comment of one; and the
// last few, whose comments both change (their status stays). Fewer items make
// changes of one item within one second more frequent.
int Items = 120;
constexpr int SharedItems = 4;

struct ChaosCase
{
    const char* name;
    bool mqtt;
};

std::string chaosCaseName(const ::testing::TestParamInfo<ChaosCase>& info)
{
    return info.param.name;
}

// The case's name in gtest's listing too, so that CTest's test names stay
// the same from one build to the next.
void PrintTo(const ChaosCase& chaos, std::ostream* out)
{
    *out << chaos.name;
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

int envNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

class ChaosTest : public ::testing::TestWithParam<ChaosCase>
{
protected:
    void SetUp() override
    {
        Items = qMax(16, envNumber("VL_LOCALSYNC_CHAOS_ITEMS", 120)) / 2 * 2; // even
        if (mqtt()) {
            broker = std::make_unique<MosquittoBroker>(BrokerUser, Password,
                                                       envNumber("VL_LOCALSYNC_CHAOS_PERSISTENCE", 0) > 0);
            if (!broker->failure().isEmpty())
                GTEST_SKIP() << "no broker: " << broker->failure().toStdString();
            ASSERT_TRUE(broker->start()) << "mosquitto did not listen on 127.0.0.1";
        } else {
            space = std::make_unique<NetNamespace>();
            if (!space->failure().isEmpty())
                GTEST_SKIP() << "no network namespace of the test's own, so no peer network is started (never on "
                                "the machine's interfaces): "
                             << space->failure().toStdString();
        }
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), Password);
        for (int n = 0; n < 2; ++n) {
            QStringList arguments = mqtt() ? broker->terminalArguments(BrokerUser) : quickPeerArguments();
            arguments << QStringList{QStringLiteral("--uuid"), QStringLiteral("CHAOS-%1").arg(n + 1),
                                     QStringLiteral("--terminal-user-id"), QString::number(n + 1),
                                     QStringLiteral("--seed-items"), QString::number(Items),
                                     QStringLiteral("--debounce-ms"), QStringLiteral("50"),
                                     QStringLiteral("--retry-ms"), QStringLiteral("200"),
                                     QStringLiteral("--resend-ms"), QStringLiteral("1000")};
            if (n == 1 && mqtt())
                arguments << QStringLiteral("--not-master");
            hosts[n] = std::make_unique<HostProcess>(dir.filePath(QStringLiteral("c%1").arg(n + 1)), arguments);
            // Many starts: only the log file is kept.
            hosts[n]->setKeepStandardError(false);
            ASSERT_TRUE(hosts[n]->start(spaceId(), environment)) << hosts[n]->transcript(3000).toStdString();
        }
    }

    bool mqtt() const { return GetParam().mqtt; }
    // The namespace the terminals run in (WebSocket), 0 for MQTT.
    qint64 spaceId() const { return space ? space->pid() : 0; }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        std::vector<const HostProcess*> shown;
        for (const auto& host : hosts)
            shown.push_back(host.get());
        printTranscripts(shown, broker.get(), 20000);
    }

    // Changes on terminal n: a comment on an item or the next status of one.
    void change(int n)
    {
        QRandomGenerator& random = *generator;
        const int shared = int(random.bounded(SharedItems + (Items - SharedItems) / 2));
        const int index =
            shared < SharedItems ? Items - 1 - shared : 2 * int(random.bounded((Items - SharedItems) / 2)) + n;
        const QString uuid = item(index);
        // Flows run side by side: one change an item until they have reported.
        if (busy.contains(uuid))
            return;
        busy.insert(uuid);
        if (random.bounded(4) == 0 && stepsLeft(uuid) && shared >= SharedItems) {
            stepStatus(n, uuid);
            return;
        }
        setComment(n, uuid);
    }

    // Terminal n's item (its status is n's alone) whose status may still
    // change and that no flow changes now; empty when none was found.
    QString itemWithStepsLeft(int n)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QString uuid = item(2 * int(generator->bounded((Items - SharedItems) / 2)) + n);
            if (!busy.contains(uuid) && stepsLeft(uuid))
                return uuid;
        }
        return QString();
    }

    // Two changes of one item that cross: its status on `statusOn` (whose
    // item it is), its comment on the other terminal, both sent at once,
    // before either terminal can have the other's (within the debounce).
    void crossTogether(int statusOn)
    {
        const QString uuid = itemWithStepsLeft(statusOn);
        if (uuid.isEmpty())
            return;
        busy.insert(uuid);
        stepStatus(statusOn, uuid);
        setComment(1 - statusOn, uuid);
        ++crossings;
    }

    // The other field of an item that terminal `away` changed in this round
    // before it (or the broker) went, changed on terminal n while they cannot
    // reach each other, so that the two cross: a comment where `away` set
    // the status, the status (of n's own item) where it set the comment.
    void crossAway(int n, int away)
    {
        QList<QPair<QString, bool>> candidates;
        for (const auto& [uuid, status] : std::as_const(lastChanged[away])) {
            if (!busy.contains(uuid) && (status || (ownerOf(uuid) == n && stepsLeft(uuid))))
                candidates << qMakePair(uuid, status);
        }
        if (candidates.isEmpty())
            return;
        const auto& [uuid, status] = candidates.at(int(generator->bounded(int(candidates.size()))));
        busy.insert(uuid);
        // A second later than the first change (read from its terminal's
        // store): the later change set is then the newer by its time, and a
        // store that passed over an older change set whole would lose the
        // first change.
        const qint64 firstAt = hosts[away]->scalar(UpdatedAt, {uuid}).toLongLong();
        EXPECT_TRUE(waitFor([&] { return QDateTime::currentSecsSinceEpoch() > firstAt; }, 5000));
        if (status)
            setComment(n, uuid);
        else
            stepStatus(n, uuid);
        ++crossings;
    }

    static int ownerOf(const QString& uuid) { return uuid.right(4).toInt() % 2; }
    bool stepsLeft(const QString& uuid) const
    {
        return statusSteps.value(uuid) < statusStepsAllowed && uuid.right(4).toInt() < Items - SharedItems;
    }

    void stepStatus(int n, const QString& uuid)
    {
        statusSteps[uuid] += 1;
        send(n, QStringLiteral("status ") + uuid);
        lastChanged[n] << qMakePair(uuid, true);
    }

    void setComment(int n, const QString& uuid)
    {
        // Each comment is greater than every one before it: two changes of
        // one item within the same second (on one terminal or on both) are
        // settled by value where a terminal does not know which came last
        // (after a restart), and the greater is then the later.
        const QString comment = QStringLiteral("%1-t%2").arg(++changes, 7, 10, QLatin1Char('0')).arg(n + 1);
        send(n, commentFlow(uuid, comment));
        lastComment.insert(uuid, comment);
        lastChanged[n] << qMakePair(uuid, false);
    }

    // The change sets of the rows on `lines` (differing rows, uuid first)
    // in both outboxes, in the order they were written: what each terminal
    // made itself and what it took from the other.
    QString historyOf(const QString& table, const QStringList& lines) const
    {
        const int column =
            hosts[0]
                ->scalar(QStringLiteral("SELECT cid FROM pragma_table_info(?) WHERE name = 'uuid'"), {table})
                .toInt();
        QSet<QString> uuids;
        for (const QString& line : lines) {
            // "first:  " or "second: ", and the count before the first row.
            QString row = line.mid(8);
            row.remove(QRegularExpression(QStringLiteral("^[0-9]+:(?=')")));
            uuids.insert(row.section(QLatin1Char('|'), column, column).remove(QLatin1Char('\'')));
        }
        QStringList history;
        for (const QString& uuid : std::as_const(uuids)) {
            for (int n = 0; n < 2; ++n) {
                history << QStringLiteral("terminal %1, outbox of %2:").arg(n + 1).arg(uuid)
                        << hosts[n]
                               ->scalar(QStringLiteral("SELECT group_concat(id || ' ' || name || ' by ' || updated_by "
                                                       "|| ' at ' || updated_at || ' ' || body, char(10)) FROM "
                                                       "(SELECT * FROM sync WHERE entity_uuid = ? ORDER BY id)"),
                                        {uuid})
                               .toString();
            }
        }
        return history.join(QLatin1Char('\n'));
    }

    void send(int n, const QString& command)
    {
        hosts[n]->send(command);
        ++sentFlows[n];
    }

    // Every flow sent to terminal n since its start has reported.
    bool flowsDone(int n)
    {
        busy.clear();
        const bool done = hosts[n]->waitForEvent(
            [&](const QJsonObject&) {
                int reported = 0;
                for (int i = flowsFrom[n]; i < hosts[n]->eventCount(); ++i)
                    reported += hosts[n]->events().at(i).value("event") == QLatin1String("flow") ? 1 : 0;
                return reported >= sentFlows[n];
            },
            30000, flowsFrom[n]);
        return done;
    }

    bool restart(int n)
    {
        flowsFrom[n] = hosts[n]->eventCount();
        sentFlows[n] = 0;
        return hosts[n]->start(spaceId(), environment);
    }

    QTemporaryDir dir;
    QProcessEnvironment environment;
    std::unique_ptr<MosquittoBroker> broker;
    std::unique_ptr<NetNamespace> space;
    std::unique_ptr<HostProcess> hosts[2];
    int sentFlows[2] = {0, 0};
    int flowsFrom[2] = {0, 0};
    QRandomGenerator* generator = nullptr;
    int changes = 0;
    QHash<QString, QString> lastComment;
    QSet<QString> busy; // items changed since the flows last reported
    // The items each terminal changed since its flows last reported: true for a status.
    QList<QPair<QString, bool>> lastChanged[2];
    int crossings = 0;
    int statusStepsAllowed = 1;
    QHash<QString, int> statusSteps;
};

TEST_P(ChaosTest, RandomChangesAndLossesOfTheLinkLoseNothing)
{
    const int rounds = envNumber("VL_LOCALSYNC_CHAOS_ROUNDS", 30);
    statusStepsAllowed = envNumber("VL_LOCALSYNC_CHAOS_STATUS_STEPS", 1) >= 2 ? 2 : 1;
    const quint32 seed = quint32(envNumber("VL_LOCALSYNC_CHAOS_SEED", int(QRandomGenerator::global()->bounded(1 << 30))));
    QRandomGenerator random(seed);
    generator = &random;
    std::cout << "chaos over " << GetParam().name << ": " << rounds << " rounds, seed " << seed << std::endl;
    int terminalKills = 0;
    int brokerKills = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (auto& changed : lastChanged)
            changed.clear();
        // Changes on both (two of one item crossing now and then), then on
        // those left while one is away.
        for (int k = int(random.bounded(1, 5)); k > 0; --k)
            change(int(random.bounded(2)));
        if (random.bounded(2) == 0)
            crossTogether(int(random.bounded(2)));
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(flowsDone(n)) << "terminal " << n + 1;
        // MQTT: the first terminal, the broker, the second in turn; WebSocket:
        // either terminal in turn.
        const int victim = mqtt() ? round % 3 : (round % 2) * 2; // 0: the first, 1: the broker, 2: the second
        if (victim == 1) {
            broker->kill();
            ++brokerKills;
        } else {
            hosts[victim / 2]->kill();
            ++terminalKills;
        }
        const int survivor = 1 - victim / 2;
        // One round in three (each such crossing waits for the next second).
        if (random.bounded(3) == 0) {
            // With the broker away the two terminals cross as well.
            if (victim == 1) {
                const int n = int(random.bounded(2));
                crossAway(n, 1 - n);
            } else {
                crossAway(survivor, victim / 2);
            }
        }
        for (int k = int(random.bounded(0, 4)); k > 0; --k) {
            const int n = victim == 1 ? int(random.bounded(2)) : survivor;
            change(n);
        }
        for (int n = 0; n < 2; ++n) {
            if (victim != 1 && n == victim / 2)
                continue;
            ASSERT_TRUE(flowsDone(n)) << "terminal " << n + 1;
        }
        if (victim == 1) {
            ASSERT_TRUE(broker->start()) << "the broker started again";
        } else {
            ASSERT_TRUE(restart(victim / 2)) << hosts[victim / 2]->transcript(3000).toStdString();
        }
    }

    // Everything is up: the stores agree.
    QElapsedTimer converging;
    converging.start();
    const QString difference = differingRows(*hosts[0], *hosts[1], ChangedTables, 120000);
    const qint64 convergedMs = converging.elapsed();
    int differing = 0;
    if (!difference.isEmpty()) {
        const QStringList parts = difference.split(QStringLiteral("\n----\n"));
        const QStringList first = parts.value(0).split(QLatin1Char('\n'));
        const QStringList second = parts.value(1).split(QLatin1Char('\n'));
        QStringList shown{first.value(0)};
        for (const QString& line : first.mid(1)) {
            if (!second.contains(line))
                shown << QStringLiteral("first:  ") + line;
        }
        for (const QString& line : second) {
            if (!first.contains(line))
                shown << QStringLiteral("second: ") + line;
        }
        differing = int(shown.size()) - 1;
        ADD_FAILURE() << "the stores still differ after 120 s:\n" << shown.join(QLatin1Char('\n')).toStdString()
                      << "\n" << historyOf(first.value(0).section(QLatin1Char(' '), 0, 0), shown.mid(1)).toStdString();
    }

    // No change lost or taken twice: every item holds its last comment and
    // its status, on both; a status row for each item whose status changed.
    int lost = 0;
    for (auto it = lastComment.constBegin(); it != lastComment.constEnd(); ++it) {
        for (int n = 0; n < 2; ++n) {
            const QString held = hosts[n]->scalar(Comment, {it.key()}).toString();
            if (held != it.value()) {
                ++lost;
                ADD_FAILURE() << it.key().toStdString() << " on terminal " << n + 1 << " holds \""
                              << held.toStdString() << "\", not \"" << it.value().toStdString() << "\"";
            }
        }
    }
    int doubled = 0;
    for (auto it = statusSteps.constBegin(); it != statusSteps.constEnd(); ++it) {
        const QString expected = it.value() == 1 ? QStringLiteral("preparing") : QStringLiteral("ready");
        for (int n = 0; n < 2; ++n) {
            const QString held = hosts[n]->scalar(Status, {it.key()}).toString();
            if (held != expected) {
                ++lost;
                ADD_FAILURE() << it.key().toStdString() << " on terminal " << n + 1 << " has the status \""
                              << held.toStdString() << "\", not \"" << expected.toStdString() << "\"";
            }
            const int statusRows =
                hosts[n]
                    ->scalar(QStringLiteral("SELECT COUNT(*) FROM receipt_item_status_at WHERE receipt_item_uuid = ?"),
                             {it.key()})
                    .toInt();
            doubled += statusRows > 1 ? statusRows - 1 : 0;
        }
    }
    EXPECT_EQ(doubled, 0) << "status rows beyond one an item";
    std::cout << "chaos over " << GetParam().name << ": " << changes << " comment changes, " << statusSteps.size()
              << " items with status changes, " << crossings << " crossings of a status and a comment, "
              << terminalKills << " terminal kills, " << brokerKills << " broker kills and restarts; lost " << lost
              << ", doubled " << doubled << ", differing rows " << differing << "; converged in " << convergedMs
              << " ms once all were up" << std::endl;
    for (const auto& host : hosts)
        EXPECT_TRUE(host->quit());
}

INSTANTIATE_TEST_SUITE_P(BothTransports, ChaosTest,
                         ::testing::Values(ChaosCase{"mqtt", true}, ChaosCase{"websocket", false}), chaosCaseName);

} // namespace chaos
