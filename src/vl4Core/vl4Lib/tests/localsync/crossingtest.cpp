#include "crossingtest.h"

#include "services/syncdb/lanidentity.h"
#include "services/syncdb/shared/entitiesupdater.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>
#include <QSet>
#include <QThread>

#include <iostream>
#include <utility>

// A namespace of its own: the test files of an area are built together.
namespace crossing {

const QString BrokerUser = QStringLiteral("venue");
const QString ItemRow = QStringLiteral("SELECT status || '|' || IFNULL(comment, '') FROM receipt_item WHERE uuid = ?");
const QString ItemStatus = QStringLiteral("SELECT status FROM receipt_item WHERE uuid = ?");
const QString ItemUpdatedAt = QStringLiteral("SELECT updated_at FROM receipt_item WHERE uuid = ?");
// The status the status flow moves a pending item to.
const QString Status = QStringLiteral("preparing");
// How long a round may take to settle: a safety net only (a round settles in
// a few seconds; a reconnection after a cut takes a few more).
constexpr int SettleMs = 120000;

QString commentFlow(const QString& item, const QString& comment)
{
    const QJsonObject arguments{{"uuids_array", QJsonArray{item}}, {"comment", comment}};
    return QStringLiteral("flow change_receipt_item_comment ")
        + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

// The synchronised tables (those whose outbox rows travel to the other
// terminals) as the list of an SQL "IN", from the code's own list.
QString syncedTablesIn()
{
    QStringList quoted;
    for (const QString& table : EntitiesUpdater::syncedTables())
        quoted << QLatin1Char('\'') + table + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

// Whether a batch's data carries a row of the item.
bool carries(const QJsonObject& data, const QString& item)
{
    for (const QJsonValue& row : data.value(QLatin1String("receipt_item")).toArray()) {
        if (row.toObject().value(QLatin1String("uuid")).toString() == item)
            return true;
    }
    return false;
}

const char* roleOf(int n)
{
    return n == 0 ? "the master" : "the other terminal";
}

} // namespace crossing

bool CrossingTest::pollUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // A few milliseconds of the event loop (the hosts' reports are read
        // meanwhile), never a sleep of more than a few.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
    return true;
}

void PrintTo(const CrossingCase& crossing, std::ostream* out)
{
    *out << crossing.name;
}

std::string crossingCaseName(const ::testing::TestParamInfo<CrossingCase>& info)
{
    return info.param.name;
}

QString CrossingCounts::describe() const
{
    QStringList parts;
    for (int n = 0; n < 2; ++n) {
        parts << QStringLiteral("%1 sent %2 forms of the item of its own and %3 of the other's in %4 batches "
                                "(%5 sends, one form in at most %6), and wrote %7 of the %8 batches the other sent")
                     .arg(QLatin1String(crossing::roleOf(n)))
                     .arg(made[n])
                     .arg(relayed[n])
                     .arg(batches[n])
                     .arg(sends[n])
                     .arg(mostBatchesOfAForm[n])
                     .arg(received[n])
                     .arg(sentToIt[n]);
    }
    return parts.join(QStringLiteral("; "));
}

const QList<CrossingTest::Round>& CrossingTest::rounds()
{
    static const QList<Round> all{{0, true}, {1, false}, {1, true}, {0, false}};
    return all;
}

void CrossingTest::SetUp()
{
    if (const QString missing = makeVenueNetwork(mqtt(), crossing::BrokerUser, m_password, broker, space); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    if (broker) {
        ASSERT_TRUE(broker->start()) << "mosquitto did not listen on 127.0.0.1";
    }
    if (space) {
        for (int n = 0; n < 2; ++n) {
            m_spaces[n] = space->addTerminalSpace(n + 1);
            ASSERT_NE(m_spaces[n], 0) << space->failure().toStdString();
        }
    }
}

void CrossingTest::TearDown()
{
    if (!HasFailure())
        return;
    printTranscripts({m_hosts[0].get(), m_hosts[1].get()}, broker.get(), 40000);
    const QString cloud = cloudTranscript();
    if (!cloud.isEmpty())
        std::cout << cloud.toStdString() << std::endl;
}

QProcessEnvironment CrossingTest::terminalEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VL_MQTT_PASSWORD"), m_password);
    return environment;
}

QString CrossingTest::senderIdOf(int n) const
{
    return LanIdentity::senderId(QStringLiteral("kt"), uuidOf(n));
}

void CrossingTest::startTerminals(const QStringList& meetItems)
{
    for (int n = 0; n < 2; ++n) {
        // The product's own debounce (1.5 s) and resend period; retries of a
        // batch the receiver could not store come sooner.
        QStringList arguments{QStringLiteral("--uuid"), uuidOf(n),
                              QStringLiteral("--terminal-user-id"), QString::number(n + 1),
                              QStringLiteral("--terminal-name"), QStringLiteral("Kitchen %1").arg(n + 1),
                              QStringLiteral("--retry-ms"), QStringLiteral("200"),
                              QStringLiteral("--resend-ms"), QStringLiteral("2000"),
                              QStringLiteral("--report-sends")};
        if (mqtt()) {
            arguments << broker->terminalArguments(crossing::BrokerUser);
            if (n != 0)
                arguments << QStringLiteral("--not-master");
        } else {
            arguments << quickPeerArguments();
        }
        arguments << moreArguments(n);
        m_hosts[n] = std::make_unique<HostProcess>(dir.filePath(QStringLiteral("t%1").arg(n + 1)), arguments);
        ASSERT_TRUE(m_hosts[n]->start(m_spaces[n], terminalEnvironment()))
            << m_hosts[n]->transcript(3000).toStdString();
    }
    // Each hears the other: a change of each reaches the other.
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(change(n, true, meetItems.at(n), QString())) << crossing::roleOf(n);
        EXPECT_TRUE(at(1 - n).waitForValue(crossing::ItemStatus, {meetItems.at(n)}, crossing::Status, 60000))
            << crossing::roleOf(1 - n) << " did not take a change of " << crossing::roleOf(n);
    }
    ASSERT_FALSE(HasFailure());
    if (!mqtt()) {
        // The first (its election id the lower) is the master.
        ASSERT_TRUE(at(0).waitForEvent([&](const QJsonObject&) { return reportsMaster(at(0)); }));
        ASSERT_TRUE(at(1).waitForEvent([&](const QJsonObject&) { return !reportsMaster(at(1)); }));
    }
    QString motion;
    ASSERT_TRUE(settle(meetItems.at(1), &motion)) << "nothing moves any more before the rounds: " << motion.toStdString();
}

bool CrossingTest::change(int n, bool status, const QString& item, const QString& comment)
{
    HostProcess& host = at(n);
    const int from = host.eventCount();
    host.send(status ? QStringLiteral("status ") + item : crossing::commentFlow(item, comment));
    return host.waitForEvent([](const QJsonObject& e) { return e.value("event").toString() == "flow"; }, 30000, from)
        && host.lastEvent(QStringLiteral("flow"), from).value("ok").toBool();
}

QString CrossingTest::itemOn(int n, const QString& item) const
{
    return at(n).scalar(crossing::ItemRow, {item}).toString();
}

void CrossingTest::cut()
{
    if (mqtt()) {
        const int from[2] = {at(0).eventCount(), at(1).eventCount()};
        broker->stop();
        for (int n = 0; n < 2; ++n) {
            ASSERT_TRUE(at(n).waitForEvent(
                [&](const QJsonObject&) {
                    return !at(n).lastEvent(QStringLiteral("connected"), from[n]).isEmpty()
                        && !at(n).lastEvent(QStringLiteral("connected"), from[n]).value("value").toBool();
                },
                30000, from[n]))
                << crossing::roleOf(n) << " noticed the broker's end";
        }
        return;
    }
    const int from[2] = {at(0).eventCount(), at(1).eventCount()};
    ASSERT_TRUE(space->setLinkUp(1, false)) << space->failure().toStdString();
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(at(n).waitForEvent(
            [&](const QJsonObject&) {
                const QJsonObject peers = at(n).lastEvent(QStringLiteral("peers"), from[n]);
                return !peers.isEmpty() && peers.value("count").toInt() == 0;
            },
            60000, from[n]))
            << crossing::roleOf(n) << " noticed that the other is gone";
    }
}

void CrossingTest::restore()
{
    if (mqtt()) {
        ASSERT_TRUE(broker->start()) << "the broker started again";
        return;
    }
    ASSERT_TRUE(space->setLinkUp(1, true)) << space->failure().toStdString();
}

QString CrossingTest::motionOf(const QString& item, bool* still)
{
    static const QString travelling = crossing::syncedTablesIn();
    QStringList parts;
    bool cloudStill = true;
    const QString cloud = cloudMotion(item, &cloudStill);
    *still = cloudStill;
    for (int n = 0; n < 2; ++n) {
        const QString receiver = senderIdOf(1 - n);
        const qint64 newest =
            at(n).scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM sync WHERE name IN (%1)").arg(travelling))
                .toLongLong();
        // Acknowledged: by the receiver's answers, or by what it said it
        // holds when they met again (stored as its mark).
        qint64 acknowledged =
            at(n).scalar(QStringLiteral("SELECT last_id FROM local_sync_delivery WHERE receiver = ?"), {receiver})
                .toLongLong();
        for (const QJsonObject& event : at(n).events()) {
            if (event.value("event").toString() == QLatin1String("delivered")
                && event.value("receiver").toString() == receiver)
                acknowledged = qMax(acknowledged, qint64(event.value("last_id").toDouble()));
        }
        const int own = ownRowsAfter(n, acknowledged);
        *still = *still && own == 0;
        parts << QStringLiteral("%1: outbox up to %2, acknowledged up to %3 (%6 of its own after), %4 reports, item %5")
                     .arg(QLatin1String(crossing::roleOf(n)))
                     .arg(newest)
                     .arg(acknowledged)
                     .arg(at(n).eventCount())
                     .arg(at(n).scalar(QStringLiteral("SELECT quote(status) || '|' || quote(comment) || '|' || "
                                                      "updated_at FROM receipt_item WHERE uuid = ?"),
                                       {item})
                              .toString())
                     .arg(own);
    }
    if (!cloud.isEmpty())
        parts << cloud;
    return parts.join(QStringLiteral("; "));
}

int CrossingTest::ownRowsAfter(int n, qint64 afterId) const
{
    static const QString travelling = crossing::syncedTablesIn();
    const auto formsOf = [&](int terminal, qint64 after) {
        // Each row as its table, its record and its body without "updated_by"
        // (which the outbox sets in what it sends).
        const QString rows =
            at(terminal)
                .scalar(QStringLiteral("SELECT group_concat(name || ' ' || entity_uuid || ' ' || body, char(10)) "
                                       "FROM sync WHERE id > ? AND name IN (%1)")
                            .arg(travelling),
                        {after})
                .toString();
        QStringList forms;
        for (const QString& row : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonObject body = QJsonDocument::fromJson(row.section(QLatin1Char(' '), 2).toUtf8()).object();
            body.remove(QStringLiteral("updated_by"));
            forms << row.section(QLatin1Char(' '), 0, 1) + QLatin1Char(' ')
                    + QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
        }
        return forms;
    };
    const QStringList pending = formsOf(n, afterId);
    if (pending.isEmpty())
        return 0;
    // Only the master hands on what it took.
    const QStringList others = n == 0 ? formsOf(1, -1) : QStringList();
    int own = 0;
    for (const QString& row : pending)
        own += others.contains(row) ? 0 : 1;
    return own;
}

bool CrossingTest::settle(const QString& item, QString* motion)
{
    QString before;
    return pollUntil(
        [&] {
            bool still = false;
            *motion = motionOf(item, &still);
            const bool settled = still && *motion == before;
            before = *motion;
            return settled;
        },
        crossing::SettleMs);
}

CrossingCounts CrossingTest::countsSince(const QString& item, const int* from) const
{
    // Each terminal's forms of the item, the batches that carried them and
    // when it first sent each (on the machine's monotonic clock, which the
    // two terminals share).
    QHash<QByteArray, QSet<QString>> formsOf[2];
    QHash<QByteArray, double> firstSent[2];
    QSet<QString> batchesOf[2];
    CrossingCounts counts;
    for (int n = 0; n < 2; ++n) {
        const QList<QJsonObject>& events = at(n).events();
        for (qsizetype i = from[n]; i < events.size(); ++i) {
            const QJsonObject& event = events.at(i);
            const QString kind = event.value("event").toString();
            if (kind != QLatin1String("sent"))
                continue;
            const QString batch = event.value("batch").toString();
            batchesOf[n].insert(batch);
            const QJsonObject data = event.value("data").toObject();
            if (!crossing::carries(data, item))
                continue;
            ++counts.sends[n];
            for (const QJsonValue& row : data.value(QLatin1String("receipt_item")).toArray()) {
                if (row.toObject().value(QLatin1String("uuid")).toString() != item)
                    continue;
                const QByteArray form = QJsonDocument(row.toObject()).toJson(QJsonDocument::Compact);
                formsOf[n][form].insert(batch);
                if (!firstSent[n].contains(form))
                    firstSent[n].insert(form, event.value("t").toDouble());
            }
        }
    }
    for (int n = 0; n < 2; ++n) {
        counts.sentToIt[n] = int(batchesOf[1 - n].size());
        QHash<QString, int> written;
        for (const QJsonObject& event : at(n).events()) {
            const QString batch = event.value("message").toString();
            if (event.value("event").toString() == QLatin1String("applied") && batchesOf[1 - n].contains(batch))
                written[batch] += 1;
        }
        counts.received[n] = int(written.size());
        for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
            if (it.value() > 1)
                counts.writtenTwice[n] << it.key();
        }
        QSet<QString> batches;
        for (auto form = formsOf[n].constBegin(); form != formsOf[n].constEnd(); ++form) {
            // The other's form: the master sent it after the other did. Only
            // the master hands on what it takes: a form of the other terminal
            // that the master sent first is the other's own all the same (two
            // terminals that send one field again within one second, one as it
            // merged the other's change, the other as the cloud passed that
            // change over, make the same form).
            const double mine = firstSent[n].value(form.key());
            const bool others = n == 0 && firstSent[1 - n].value(form.key(), mine) < mine;
            ++(others ? counts.relayed[n] : counts.made[n]);
            batches.unite(form.value());
            counts.mostBatchesOfAForm[n] = qMax(counts.mostBatchesOfAForm[n], int(form.value().size()));
            if (form.value().size() > 1)
                counts.repeated[n] << QString::fromUtf8(form.key());
        }
        counts.batches[n] = int(batches.size());
    }
    return counts;
}

void CrossingTest::cross(const Round& round, QStringList& items, const QString& comment)
{
    const int first = round.first;
    const int second = 1 - first;
    const auto changeOf = [&](int n) { return (n == first) == round.statusFirst; }; // true: the status
    const auto valueOf = [&](int n) { return changeOf(n) ? crossing::Status : comment; };
    const auto holds = [&](int n, const QString& item, bool status, const QString& value) {
        const QString row = itemOn(n, item);
        return status ? row.section('|', 0, 0) == value : row.section('|', 1) == value;
    };
    // Within the debounce the second change must come before the first has
    // gone out: on a machine too slow for that, the round is made again on
    // another item (the changes then did not cross, and nothing was shown).
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_FALSE(items.isEmpty()) << "no item left for the round";
        const QString item = items.takeFirst();
        SCOPED_TRACE(QStringLiteral("%1 first on %2, item %3")
                         .arg(round.statusFirst ? QStringLiteral("the status") : QStringLiteral("the comment"),
                              QLatin1String(crossing::roleOf(first)), item)
                         .toStdString());
        const int from[2] = {at(0).eventCount(), at(1).eventCount()};
        beginRound();
        if (overCut()) {
            cut();
            if (HasFatalFailure())
                return;
        } else {
            // Late in a second: the first change is stored with that
            // second, the second change early in the next one, so that it
            // is the later by its "updated_at" and is made well before the
            // first goes out, 1.5 s after it was made.
            ASSERT_TRUE(pollUntil([] { return QDateTime::currentMSecsSinceEpoch() % 1000 >= 700; }, 5000));
        }
        changesBegin(first);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(change(first, changeOf(first), item, comment)) << crossing::roleOf(first) << "'s change";
        const qint64 firstAt = at(first).scalar(crossing::ItemUpdatedAt, {item}).toLongLong();
        ASSERT_TRUE(pollUntil([&] { return QDateTime::currentSecsSinceEpoch() > firstAt; }, 5000));
        ASSERT_TRUE(change(second, changeOf(second), item, comment)) << crossing::roleOf(second) << "'s change";
        // The second terminal had not taken the first change when it made
        // its own (it still has not, just after).
        const bool crossed = !holds(second, item, changeOf(first), valueOf(first))
            && !holds(first, item, changeOf(second), valueOf(second));
        changesMade(first, item);
        if (HasFatalFailure())
            return;
        if (overCut()) {
            EXPECT_TRUE(crossed) << "neither terminal has the other's change while they cannot reach each other";
            restore();
            if (HasFatalFailure())
                return;
        }
        QString motion;
        const bool settled = settle(item, &motion);
        if (!crossed && !overCut()) {
            std::cout << "the changes on " << item.toStdString()
                      << " did not cross within the debounce; the round is made again" << std::endl;
            continue;
        }
        EXPECT_TRUE(settled) << "the crossing still moves after " << crossing::SettleMs / 1000 << " s: " << motion.toStdString();

        // Both changes on both stores, the rows alike.
        const QString expected = crossing::Status + QLatin1Char('|') + comment;
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(itemOn(n, item).toStdString(), expected.toStdString())
                << crossing::roleOf(n) << " lost " << (itemOn(n, item).section('|', 0, 0) != crossing::Status ? "the status" : "the comment")
                << " (its own change: the " << (changeOf(n) ? "status" : "comment") << "; " << motion.toStdString()
                << ")";
        }
        // The item's row and its kitchen times, every column (a column
        // neither change named included).
        for (const auto& [table, column] : {std::pair{QStringLiteral("receipt_item"), QStringLiteral("uuid")},
                                            std::pair{QStringLiteral("receipt_item_status_at"),
                                                      QStringLiteral("receipt_item_uuid")}}) {
            EXPECT_EQ(tableRows(at(0), table, column, item).toStdString(),
                      tableRows(at(1), table, column, item).toStdString())
                << "the two stores end alike (" << table.toStdString() << ")";
        }
        checkCloud(item, comment);
        m_crossed << qMakePair(item, comment);

        const CrossingCounts counts = countsSince(item, from);
        std::cout << item.toStdString() << ": " << counts.describe().toStdString() << std::endl;
        for (int n = 0; n < 2; ++n) {
            EXPECT_GE(counts.made[n], 1) << crossing::roleOf(n) << " sent its change";
            EXPECT_LE(counts.made[n], maxMadeForms()) << counts.describe().toStdString();
            EXPECT_LE(counts.relayed[n], n == 0 ? MaxRelayedForms : 0) << counts.describe().toStdString();
            EXPECT_LE(counts.mostBatchesOfAForm[n], overCut() ? MaxBatchesOfAFormAcrossACut : MaxBatchesOfAForm)
                << crossing::roleOf(n) << " sent forms of the item in another batch again, to a terminal that held them:\n"
                << counts.repeated[n].join(QLatin1Char('\n')).toStdString() << "\n"
                << counts.describe().toStdString();
            EXPECT_TRUE(counts.writtenTwice[n].isEmpty())
                << crossing::roleOf(n) << " wrote batches twice: " << counts.writtenTwice[n].join(", ").toStdString();
        }
        return;
    }
    ADD_FAILURE() << "the two changes never crossed within the debounce in three attempts";
}

void CrossingTest::crossEveryRound(QStringList items)
{
    startTerminals(items.mid(0, 2));
    if (HasFatalFailure())
        return;
    items = items.mid(2);
    int number = 0;
    for (const Round& round : rounds()) {
        cross(round, items, QStringLiteral("Без лука, круг %1").arg(++number));
        if (HasFatalFailure())
            return;
    }
    for (const auto& [item, comment] : std::as_const(m_crossed)) {
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(itemOn(n, item).toStdString(), (crossing::Status + QLatin1Char('|') + comment).toStdString())
                << item.toStdString() << " on " << crossing::roleOf(n) << " after the last round";
    }
    for (int n = 0; n < 2; ++n)
        EXPECT_TRUE(at(n).quit()) << at(n).standardError().right(3000).toStdString();
}
