// Two terminals change different fields of one receipt item at once (see
// localsync/crossingtest.h), and both sync with the cloud as well: the cloud
// stand-in on 127.0.0.1, each terminal signed in with its own uuid, pulling
// and pushing every second, each through a fault proxy of its own (reached
// from the WebSocket terminals' namespaces through a bridge on loopback). In
// each round both changes end on both stores and in the cloud, and stay
// there through the pulls that follow; the pushes are bounded as the
// messages between the terminals are.
//
// The cloud keeps the newer row whole: a push older than its row is left
// out, and a pull brings its whole row back over the terminal's. So a change
// that reaches the cloud after a later one of another field is lost there,
// and the next pull writes the old row over the terminal that made it. Left
// to themselves, the two pushes of a round reach the cloud in either order;
// here the first terminal's link to the cloud is down from just before its
// change until the cloud has taken the second terminal's (over the cut, it
// is off the network altogether), so that the later change always comes
// first. Each of the four rounds of a case (both orders, each begun on either
// terminal) therefore shows the loss; one of each kind is enough for it, the
// others show that order and roles do not matter.

#include "cloudstandin.h"
#include "crossingtest.h"
#include "netfaultproxy.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <iostream>

namespace {

// The demo venue's active terminal, and a second one made active here.
const QString MasterUuid = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");
const QString OtherUuid = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c002");
constexpr int Items = 14;
// The cloud sync's period in the venue of the test (the demo's is 30 s).
constexpr int SyncPeriodMs = 1000;

QString itemUuid(int i)
{
    return QStringLiteral("2f000000-0000-4000-8000-0000000091%1").arg(i, 2, 10, QLatin1Char('0'));
}

// The demo venue with both terminals active, each with its own "terminal"
// section (the first the master), a short sync period, and pending items
// with no comment, each on a row of the kitchen screen of its own.
QJsonObject venue()
{
    QFile demo(QFileInfo(CloudStandin::scriptPath()).dir().filePath(QStringLiteral("fixtures/demo-venue.json")));
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    QJsonObject venue = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonObject tables = venue.value("tables").toObject();
    QJsonArray config = tables.value("config").toArray();
    QJsonObject terminalSection;
    for (qsizetype i = 0; i < config.size(); ++i) {
        QJsonObject row = config.at(i).toObject();
        if (row.value("key") == QLatin1String("terminal"))
            terminalSection = row.value("value").toObject();
        if (row.value("key") == QLatin1String("sync-config")) {
            QJsonObject sync = row.value("value").toObject();
            sync.insert("http_sync_ms", SyncPeriodMs);
            row.insert("value", sync);
            config.replace(i, row);
        }
    }
    tables.insert("config", config);
    QJsonArray terminals;
    for (int n = 0; n < 2; ++n) {
        QJsonObject section = terminalSection;
        section.insert("user_id", n + 1);
        section.insert("name", QStringLiteral("Kitchen %1").arg(n + 1));
        section.insert("is_master", n == 0);
        section.insert("is_group_receipt_item", false);
        terminals.append(QJsonObject{{"uuid", n == 0 ? MasterUuid : OtherUuid},
                                     {"status", "active"},
                                     {"name", QStringLiteral("Kitchen %1").arg(n + 1)},
                                     {"config", QJsonObject{{"terminal", section}}}});
    }
    venue.insert("terminals", terminals);
    QJsonArray items = tables.value("receipt_item").toArray();
    const QJsonObject pattern = items.first().toObject(); // pending, without a comment
    for (int i = 0; i < Items; ++i) {
        QJsonObject item = pattern;
        item.insert("id", 9100 + i);
        item.insert("uuid", itemUuid(i));
        item.insert("status", "pending");
        item.insert("comment", QJsonValue::Null);
        items.append(item);
    }
    tables.insert("receipt_item", items);
    venue.insert("tables", tables);
    return venue;
}

bool isPushOf(const QJsonObject& pushed, const QString& item)
{
    return pushed.value("table").toString() == QLatin1String("receipt_item")
        && pushed.value("fields").toObject().value("uuid").toString() == item;
}

class CloudCrossingTest : public CrossingTest
{
protected:
    // A terminal may also push its own change again, as newer, after the
    // cloud passed it over for a later change of the other field.
    static constexpr int MaxMadeFormsWithTheCloud = MaxMadeForms + 1;

    CloudCrossingTest() : CrossingTest(QStringLiteral("broker-pass-111")) {}

    void SetUp() override
    {
        CrossingTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const QString fixture = dir.filePath(QStringLiteral("venue.json"));
        QFile file(fixture);
        const QJsonObject written = venue();
        ASSERT_FALSE(written.isEmpty()) << "the demo venue is readable";
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(written).toJson(QJsonDocument::Compact));
        file.close();
        standin = std::make_unique<CloudStandin>(QStringList{QStringLiteral("--fixture"), fixture});
        ASSERT_TRUE(standin->startError().isEmpty()) << standin->startError().toStdString();
        for (int n = 0; n < 2; ++n) {
            cloudLinks[n] = std::make_unique<NetfaultProxy>(standin->port());
            ASSERT_TRUE(cloudLinks[n]->isRunning()) << "the fault proxy did not start";
            if (mqtt())
                continue;
            bridges[n] = std::make_unique<LoopbackBridge>(spaceOf(n), cloudLinks[n]->port());
            if (!bridges[n]->failure().isEmpty())
                GTEST_SKIP() << "the cloud cannot be reached from the terminals' namespace: "
                             << bridges[n]->failure().toStdString();
        }
    }

    QString uuidOf(int n) const override { return n == 0 ? MasterUuid : OtherUuid; }

    QStringList moreArguments(int n) const override
    {
        return {QStringLiteral("--cloud-host"), QStringLiteral("0.0.1:%1").arg(cloudLinks[n]->port()),
                QStringLiteral("--cloud-sync"), QStringLiteral("--point-id"), QStringLiteral("1")};
    }

    // The first terminal cannot reach the cloud (each request it makes is
    // reset before any of it passes) until the cloud has taken the second
    // terminal's change.
    void changesBegin(int first) override
    {
        ASSERT_TRUE(cloudLinks[first]->fault(QStringLiteral("up"), QStringLiteral("reset 0")));
    }
    void changesMade(int first, const QString& item) override
    {
        const QString second = uuidOf(1 - first);
        const bool taken = pollUntil([&] {
            for (const QJsonValue& value : syncRequests()) {
                const QJsonObject request = value.toObject();
                if (request.value("auth").toObject().value("uuid").toString() != second)
                    continue;
                for (const QJsonValue& applied : request.value("applied").toArray()) {
                    if (applied.toObject().value("key").toString() == item
                        && applied.toObject().value("result").toString() != QLatin1String("older"))
                        return true;
                }
            }
            return false;
        }, 60000);
        EXPECT_TRUE(cloudLinks[first]->clear());
        ASSERT_TRUE(taken) << "the cloud took the second terminal's change";
    }

    int maxMadeForms() const override { return MaxMadeFormsWithTheCloud; }

    void beginRound() override
    {
        roundStart = qint64(
            standin->control("GET", QStringLiteral("/requests?since=%1").arg(Q_INT64_C(9000000000000000))).object()
                .value("last")
                .toDouble());
    }

    // The sync requests of the round, and the cloud's row of the item.
    QJsonArray syncRequests() const
    {
        return standin->control("GET", QStringLiteral("/requests?since=%1&endpoint=sync-db").arg(roundStart))
            .object()
            .value("requests")
            .toArray();
    }
    QJsonObject cloudRow(const QString& item) const
    {
        for (const QJsonValue& row :
             standin->control("GET", QStringLiteral("/tables/receipt_item")).object().value("rows").toArray()) {
            if (row.toObject().value("uuid").toString() == item)
                return row.toObject();
        }
        return {};
    }

    QString cloudMotion(const QString& item, bool* still) override
    {
        // The last request whose push changed the cloud's row of the item;
        // each terminal's pulls since: the second one began after the first
        // had been written, which brought the cloud's row last changed.
        const QJsonArray requests = syncRequests();
        qint64 changed = roundStart;
        for (const QJsonValue& value : requests) {
            const QJsonObject request = value.toObject();
            for (const QJsonValue& applied : request.value("applied").toArray()) {
                const QJsonObject outcome = applied.toObject();
                if (outcome.value("table") == QLatin1String("receipt_item") && outcome.value("key") == item
                    && outcome.value("result") != QLatin1String("older"))
                    changed = qMax(changed, qint64(request.value("seq").toDouble()));
            }
        }
        int pullsSince[2] = {0, 0};
        for (const QJsonValue& value : requests) {
            const QJsonObject request = value.toObject();
            const QString by = request.value("auth").toObject().value("uuid").toString();
            if (qint64(request.value("seq").toDouble()) > changed
                && request.value("response").toObject().value("status").toInt() == 200) {
                for (int n = 0; n < 2; ++n)
                    pullsSince[n] += by == uuidOf(n) ? 1 : 0;
            }
        }
        int unpushed[2];
        for (int n = 0; n < 2; ++n)
            unpushed[n] = at(n).scalar(QStringLiteral("SELECT COUNT(*) FROM sync WHERE is_sync = 0")).toInt();
        *still = unpushed[0] == 0 && unpushed[1] == 0 && pullsSince[0] >= 2 && pullsSince[1] >= 2;
        const QJsonObject row = cloudRow(item);
        return QStringLiteral("the cloud: item %1|%2|%3, last changed by request %4, pulls since by the master %5 "
                              "and the other %6, rows not pushed yet %7 and %8")
            .arg(row.value("status").toString(), row.value("comment").toString())
            .arg(qint64(row.value("updated_at").toDouble()))
            .arg(changed)
            .arg(qMin(pullsSince[0], 2))
            .arg(qMin(pullsSince[1], 2))
            .arg(unpushed[0])
            .arg(unpushed[1]);
    }

    void checkCloud(const QString& item, const QString& comment) override
    {
        const QJsonObject row = cloudRow(item);
        EXPECT_EQ((row.value("status").toString() + QLatin1Char('|') + row.value("comment").toString()).toStdString(),
                  (QStringLiteral("preparing|") + comment).toStdString())
            << "the cloud holds both changes";

        // Each terminal pushes what its outbox holds of the item once: the
        // forms it made, and on the master those it hands on.
        int pushes[2] = {0, 0};
        QSet<QByteArray> forms[2];
        QStringList again;
        for (const QJsonValue& value : syncRequests()) {
            const QJsonObject request = value.toObject();
            const QString by = request.value("auth").toObject().value("uuid").toString();
            for (const QJsonValue& pushed : request.value("body").toArray()) {
                if (!isPushOf(pushed.toObject(), item))
                    continue;
                for (int n = 0; n < 2; ++n) {
                    if (by != uuidOf(n))
                        continue;
                    ++pushes[n];
                    const QByteArray form =
                        QJsonDocument(pushed.toObject().value("fields").toObject()).toJson(QJsonDocument::Compact);
                    if (forms[n].contains(form))
                        again << QString::fromUtf8(form);
                    forms[n].insert(form);
                }
            }
        }
        std::cout << item.toStdString() << ": pushes to the cloud by the master " << pushes[0] << ", by the other "
                  << pushes[1] << std::endl;
        EXPECT_GE(pushes[0] + pushes[1], 1) << "the cloud was told of the item";
        EXPECT_LE(pushes[0], MaxMadeFormsWithTheCloud + MaxRelayedForms) << "pushes of the master";
        EXPECT_LE(pushes[1], MaxMadeFormsWithTheCloud) << "pushes of the other terminal";
        EXPECT_TRUE(again.isEmpty()) << "forms pushed twice:\n" << again.join(QLatin1Char('\n')).toStdString();
    }

    QString cloudTranscript() const override
    {
        if (!standin)
            return {};
        QStringList lines{QStringLiteral("the cloud's sync requests of the last round:")};
        for (const QJsonValue& value : syncRequests()) {
            const QJsonObject request = value.toObject();
            lines << QStringLiteral("%1 by %2: pushed %3, applied %4, answered %5")
                         .arg(qint64(request.value("seq").toDouble()))
                         .arg(request.value("auth").toObject().value("uuid").toString(),
                              QString::fromUtf8(QJsonDocument(request.value("body").toArray()).toJson(QJsonDocument::Compact)),
                              QString::fromUtf8(
                                  QJsonDocument(request.value("applied").toArray()).toJson(QJsonDocument::Compact)))
                         .arg(request.value("response").toObject().value("status").toInt());
        }
        return lines.join(QLatin1Char('\n'));
    }

    std::unique_ptr<CloudStandin> standin;
    std::unique_ptr<NetfaultProxy> cloudLinks[2];
    std::unique_ptr<LoopbackBridge> bridges[2];
    qint64 roundStart = 0;
};

QStringList venueItems()
{
    QStringList items;
    for (int i = 0; i < Items; ++i)
        items << itemUuid(i);
    return items;
}

} // namespace

TEST_P(CloudCrossingTest, AStatusAndACommentOfOneItemThatCrossEndOnBothTerminalsAndInTheCloud)
{
    crossEveryRound(venueItems());
}

INSTANTIATE_TEST_SUITE_P(BothTransports, CloudCrossingTest,
                         ::testing::ValuesIn(CrossingCases), crossingCaseName);
