// A change of one field of an order made on one terminal reaches the others
// as a change set that names that field: each terminal writes that field and
// keeps every other column of the row as it holds it (a 0 stays 0, not NULL). Over
// WebSocket peers (three terminals in a network namespace of the test's own:
// the change goes from a terminal to the master in a "sync" request, and the
// master relays it to the third) and through a mosquitto broker on 127.0.0.1
// (two terminals), each a process with its own store.

#include "venuenetworktest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The order's comment and the storage classes of its discount columns.
const QString OrderRow = QStringLiteral("SELECT IFNULL(comment, '') || '|' || typeof(discount_base_percent) || '|'"
                                        " || typeof(discount_base_sum) || '|' || IFNULL(discount_base_sum, '')"
                                        " FROM `order` WHERE uuid = ?");

class PartialChangeTest : public VenueNetworkTest
{
protected:
    PartialChangeTest() : VenueNetworkTest(QStringLiteral("broker-pass-63")) {}
};

} // namespace

TEST_P(PartialChangeTest, AChangeOfOneFieldLeavesEveryOtherColumnOfTheReceiversRowsAsTheyWere)
{
    // The stores hold the order as the cloud gave it: its discounts 0, as
    // numbers.
    const QString seedFile = dir.filePath(QStringLiteral("seed.json"));
    QFile seed(seedFile);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write(R"([{"sql": "UPDATE `order` SET discount_base_percent = 0, discount_base_sum = 0 WHERE uuid = 'order-0002'", "values": []}])");
    seed.close();
    for (int n = 1; n <= GetParam().terminals; ++n) {
        const QStringList arguments = terminalArguments(QStringLiteral("PART"), n,
            {QStringLiteral("--seed-items"), QStringLiteral("3"),
             QStringLiteral("--seed-file"), seedFile,
             QStringLiteral("--debounce-ms"), QStringLiteral("50"),
             QStringLiteral("--retry-ms"), QStringLiteral("200")});
        ASSERT_TRUE(startTerminal(QStringLiteral("p%1").arg(n), arguments))
            << hosts.back()->standardError().right(3000).toStdString();
    }

    // The change: on the second terminal (with three, not the master, which
    // the first started is: its change goes to the master, which relays it).
    const QJsonObject arguments{{"order_uuid", "order-0002"}, {"comment", QStringLiteral("Аллергия на арахис")}};
    HostProcess& changing = *hosts.at(1);
    const int from = changing.eventCount();
    changing.send(QStringLiteral("flow change_parameters_order_flow ")
                  + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(changing.waitForEvent([](const QJsonObject& e) { return e.value("event") == "flow"; }, 30000, from));
    ASSERT_TRUE(changing.lastEvent(QStringLiteral("flow"), from).value("ok").toBool());

    for (size_t n = 0; n < hosts.size(); ++n) {
        if (n == 1)
            continue; // the changing terminal writes its own row
        SCOPED_TRACE(n == 0 ? "the receiver of the change" : "the receiver of the relayed change");
        EXPECT_TRUE(hosts.at(n)->waitForValue(OrderRow, {QStringLiteral("order-0002")},
                                              QStringLiteral("Аллергия на арахис|integer|integer|0")))
            << hosts.at(n)->scalar(OrderRow, {QStringLiteral("order-0002")}).toString().toStdString();
    }
    for (const auto& host : hosts)
        EXPECT_TRUE(host->quit()) << host->standardError().right(3000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, PartialChangeTest,
                         ::testing::Values(VenueTransport{"websocket", 3}, VenueTransport{"mqtt", 2}),
                         venueTransportName);
