// A waiter device asks a terminal process (the headless terminal, its own
// store) over the local link to run the waiter flows: the table of worked
// cases, each answered to the device, the refusals included, and each leaving
// its numbers in the terminal's store. The cloud the booking flows talk to is
// the stand-in on loopback.

#include "cloudflowsfixture.h"
#include "services/syncdb/lanidentity.h"
#include "hostprocess.h"
#include "testwaiterclient.h"
#include "waitercases.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

namespace {

// The general shift the terminal process opens (seeded by it).
const QString HostShift = QStringLiteral("shift-0001");

// The stand-in of the cloud fixture serves the terminal process here.
class WaiterLinkTest : public CloudFlowsTest
{
protected:
    void SetUp() override
    {
        CloudFlowsTest::SetUp();
        if (HasFatalFailure())
            return;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        context = {HostShift, now - 3600, now};

        const QString seedPath = dir.filePath(QStringLiteral("seed.json"));
        QFile seed(seedPath);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(QJsonDocument(waitercases::toJson(waitercases::venue(context))).toJson());
        seed.close();

        const QStringList arguments{QStringLiteral("--uuid"), QStringLiteral("MASTER"),
                                    QStringLiteral("--terminal-user-id"), QStringLiteral("1"),
                                    QStringLiteral("--ws-port"), QString::number(freeTcpPort()),
                                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("--loopback-only"),
                                    QStringLiteral("--discovery-port"), QString::number(freeUdpPort()),
                                    QStringLiteral("--debounce-ms"), QStringLiteral("50"),
                                    QStringLiteral("--shift-opened-at"), QString::number(context.shiftOpenedAt),
                                    QStringLiteral("--seed-file"), seedPath,
                                    QStringLiteral("--cloud-host"), standin->host(),
                                    QStringLiteral("--cloud-terminal"), TerminalUuid};
        host = std::make_unique<HostProcess>(dir.filePath(QStringLiteral("master")), arguments);
        ASSERT_TRUE(host->start()) << host->standardError().right(3000).toStdString();
        const quint16 port = quint16(host->readyEvent().value("port").toInt());
        ASSERT_NE(port, 0);
        ASSERT_TRUE(waiter.connectTo(port));
    }

    void TearDown() override
    {
        if (host)
            host->quit();
        CloudFlowsTest::TearDown();
    }

    // A value of the terminal process's store.
    QString hostValue(const QString& sql) const { return host->scalar(sql).toString(); }

    QTemporaryDir dir;
    waitercases::Context context;
    std::unique_ptr<HostProcess> host;
    TestWaiterClient waiter{QStringLiteral("WAITER-1")};
};

TEST_F(WaiterLinkTest, EveryCaseOfTheTableThroughTheLink)
{
    QStringList requests;
    for (const waitercases::Case& testCase : waitercases::cases(context)) {
        SCOPED_TRACE(testCase.name.toStdString());
        const QJsonObject args =
            waitercases::argumentsOf(testCase, [this](const QString& sql) { return hostValue(sql); });
        const QString requestId = waiter.runFlow(testCase.flow, args, testCase.userId);
        requests << requestId;
        const std::optional<QJsonObject> response = waiter.response(requestId);
        ASSERT_TRUE(response.has_value()) << "every request is answered";
        EXPECT_EQ(TestWaiterClient::answerOf(response), testCase.answer);
        // The answer goes to the device that asked, for the request it sent.
        EXPECT_EQ(response->value("cmd").toString(), QStringLiteral("runFlow"));
        EXPECT_EQ(response->value("to").toString(), waiter.id());
        EXPECT_EQ(response->value("from").toString(), LanIdentity::senderId(QStringLiteral("kt"), QStringLiteral("MASTER")));
        if (testCase.answer.isEmpty()) {
            EXPECT_FALSE(response->contains("error_message"));
            EXPECT_FALSE(response->contains("payload"));
        }
        for (const waitercases::Check& check : testCase.checks)
            EXPECT_EQ(hostValue(check.sql), check.expected) << check.sql.toStdString();
    }
    EXPECT_TRUE(host->running()) << host->standardError().right(3000).toStdString();

    // One answer to each request, no more.
    for (const QString& requestId : requests)
        EXPECT_EQ(waiter.responsesTo(requestId).size(), 1);
    // The bookings went to the cloud first.
    EXPECT_EQ(resourceRequests().filter("/v1/orders").size(), 3) << resourceRequests().join(", ").toStdString();
    // The changes the flows made reach the device.
    EXPECT_TRUE(waiter.waitForRecord("shift", [](const QJsonObject& record) {
        return record.value("uuid") == "wc-g2" && record.value("number").toInt() == 42;
    })) << waiter.receivedRecords().join(", ").toStdString();
    EXPECT_TRUE(waiter.waitForRecord("receipt_item", [](const QJsonObject& record) {
        return record.value("uuid") == "wc-i1" && record.value("total").toInt() == 900;
    }));
    // The PIN code of the refused sign-in request never reaches the terminal's log.
    EXPECT_FALSE(host->standardError().contains(QLatin1String("\"1030\"")));
}

} // namespace
