// A Kassatka register through the fiscal services, its driver against the
// register stand-in on 127.0.0.1: a day of shifts, sales with two payments
// and a return, an X report, a non-fiscal document and a marked item, the
// register's receipts matching the orders to the kopeck (a line no single
// unit price gives goes as two lines, never with a discount the register's
// interface does not have) and dish names printed exactly; cash the register
// takes none of from the terminal; HTTPS with a client certificate made for the test,
// refused with a wrong one; broken answers, each a clear error in the task
// journal, after which the next sale goes through.

#include "registerdayfixture.h"

#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/makers/kassatka/kassatkakktdevice.h"
#include "kassatkastandin.h"
#include "netfaultproxy.h"
#include "refusingport.h"

#include <QJsonArray>
#include <QTemporaryDir>

namespace {

const QString Cheese = QStringLiteral("Сыр \"бри\" <с> & мёд </TEXT>");

Kkt::IDevice* kassatka(const QJsonObject& settings)
{
    return new Kassatka::KktDevice(settings);
}

// The register's receipts ("sell" documents).
int sales(KassatkaStandIn& register_)
{
    int made = 0;
    for (const CounterpartDocument& document : register_.documents())
        made += document.type == QStringLiteral("sell") ? 1 : 0;
    return made;
}

class KassatkaDay : public RegisterDayFixture
{
protected:
    // The register over plain HTTP on the stand-in of the test.
    void startOn(KassatkaStandIn& register_, QJsonObject data = {})
    {
        ASSERT_TRUE(register_.isRunning()) << "the register stand-in did not start";
        if (!data.contains(QStringLiteral("address")))
            data.insert(QStringLiteral("address"), QStringLiteral("http://127.0.0.1:%1/").arg(register_.port()));
        if (!data.contains(QStringLiteral("timeout_ms")))
            data.insert(QStringLiteral("timeout_ms"), 3000);
        startRegister(QStringLiteral("kassatka"), kassatka, data);
    }

    // The register behind the fault proxy, its driver giving up on a request
    // after `timeoutMs`, its shift opened.
    void startBehind(KassatkaStandIn& register_, NetfaultProxy& proxy, int timeoutMs)
    {
        ASSERT_TRUE(register_.isRunning());
        ASSERT_TRUE(proxy.isRunning());
        startOn(register_, {{"address", QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port())},
                            {"timeout_ms", timeoutMs}});
        ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    }

    // The test authority, the register's certificate and the clients' ones.
    static bool makeCertificates(const QTemporaryDir& certs)
    {
        QProcess maker;
        maker.start(QStringLiteral("python3"), {QStringLiteral(VL_KASSATKA_STANDIN_CERTS), certs.path()});
        return certs.isValid() && maker.waitForFinished(60000) && maker.exitCode() == 0;
    }
    // A cloud register over HTTPS with the client certificate `client`.
    static QJsonObject https(const KassatkaStandIn& register_, const QTemporaryDir& certs, const QString& client)
    {
        const QString base = certs.filePath(client);
        return {{"address", QStringLiteral("https://127.0.0.1:%1/").arg(register_.port())},
                {"cloud_kkt", true},
                {"user_id", "u-1"},
                {"name_device", "kitchen"},
                {"certificate", base + ".pem"},
                {"private_key", base + ".key"},
                {"ca_certificate", certs.filePath("ca.pem")}};
    }
};

TEST_F(KassatkaDay, ADayOfWorkReachesTheRegisterToTheKopeck)
{
    KassatkaStandIn standIn;
    startOn(standIn);
    EXPECT_EQ(action(&Kkt::Service::openKKtShift), QStringList({"false", "Смена открыта"}));
    const DaySales day = sellTheDay(QStringLiteral("Операция не поддерживается / "));
    const Receipt& sale = day.sale;
    const Receipt& back = day.back;
    const QStringList slip{QStringLiteral("Стол 5: \"Борщ\" <x2> & хлеб"), Cheese, QStringLiteral("Спасибо")};
    EXPECT_EQ(print(slip), QString());
    EXPECT_EQ(action(&Kkt::Service::closeKktShift), QStringList({"false", "Смена закрыта"}));

    const QList<QJsonObject> receipts = standIn.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 2);
    const QJsonObject sold = receipts[0];
    EXPECT_EQ(sold.value("type").toString(), QStringLiteral("sale"));
    EXPECT_EQ(sold.value("total").toDouble(), 122030.0);
    const QJsonArray lines = sold.value("lines").toArray();
    // 3 x 123.45 less 0.05 is 370.30: 2 x 123.43 and 1 x 123.44.
    const struct
    {
        QString name;
        double qty;
        double price;
    } expected[] = {{QStringLiteral("Борщ"), 2000, 35000}, {Cheese, 2000, 12343}, {Cheese, 1000, 12344},
                    {QStringLiteral("Чай"), 1000, 15000}};
    ASSERT_EQ(lines.size(), int(std::size(expected)));
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines[i].toObject();
        EXPECT_EQ(line.value("description").toString(), expected[i].name);
        EXPECT_EQ(line.value("qty").toDouble(), expected[i].qty) << i;
        EXPECT_EQ(line.value("price").toDouble(), expected[i].price) << i;
        EXPECT_EQ(line.value("discount").toDouble(), 0.0) << i;
    }
    EXPECT_NE(lines[0].toObject().value("tax_id"), lines[1].toObject().value("tax_id"));
    const QJsonObject payments = sold.value("payments").toObject();
    EXPECT_EQ(payments.value("Cash").toArray(), QJsonArray({100000}));
    EXPECT_EQ(payments.value("NonCash").toArray(), QJsonArray({22030}));
    EXPECT_EQ(receipts[1].value("type").toString(), QStringLiteral("return"));
    EXPECT_EQ(receipts[1].value("total").toDouble(), 15000.0);
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 122030"});
    EXPECT_EQ(fiscalRows(back), QStringList{"sellReturn 15000"});

    QStringList kinds;
    QList<double> sums;
    for (const QJsonObject& report : standIn.records(QStringLiteral("reports"))) {
        kinds << report.value("kind").toString();
        if (report.contains("amount"))
            sums << report.value("amount").toDouble();
    }
    EXPECT_EQ(kinds, (QStringList{"open_shift", "x_report", "close_shift"}));
    EXPECT_TRUE(sums.isEmpty());
    // The print batch carries the document's rules only; the slip has none,
    // so nothing is printed.
    EXPECT_EQ(standIn.control(QStringLiteral("prints")), QStringList());

    QStringList done;
    for (const QString& row : journal())
        if (!row.startsWith(QLatin1String("Custom")))
            done << row;
    EXPECT_EQ(done, QStringList({"OpenShift 1 0 ", "XReport 1 0 ", "Sell 1 0 ", "SellReturn 1 0 ", "Print 1 0 ",
                                 "CloseShift 1 0 "}));
}

// Items of one dish at one price go as one line. Where no unit price times
// the line's quantity gives its sum (six portions of 123.45 less 0.11), the
// line goes as two lines of the two unit prices a kopeck apart that add up
// to it, never at the menu price with a discount: the register's interface
// has none, and a register that ignores it charges the menu price.
TEST_F(KassatkaDay, AMergedLineNoOnePriceGivesGoesAsTwoLines)
{
    KassatkaStandIn standIn;
    startOn(standIn);
    EXPECT_EQ(action(&Kkt::Service::openKKtShift), QStringList({"false", "Смена открыта"}));
    const Receipt sale = addOrder(QStringLiteral("2"), {{3, 12345, 3, 5}, {3, 12345, 3, 6}}, {{2, 74059}});
    EXPECT_EQ(sell(sale), QString());

    const QList<QJsonObject> receipts = standIn.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].value("total").toDouble(), 74059.0);
    const QJsonArray lines = receipts[0].value("lines").toArray();
    ASSERT_EQ(lines.size(), 2);
    const double expected[][3] = {{5000, 12343, 61715}, {1000, 12344, 12344}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject line = lines[i].toObject();
        EXPECT_EQ(line.value("qty").toDouble(), expected[i][0]) << i;
        EXPECT_EQ(line.value("price").toDouble(), expected[i][1]) << i;
        EXPECT_EQ(line.value("sum").toDouble(), expected[i][2]) << i;
        EXPECT_EQ(line.value("discount").toDouble(), 0.0) << i;
    }
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 74059"});
}

TEST_F(KassatkaDay, AMarkedItemIsSoldWithItsCode)
{
    KassatkaStandIn standIn;
    startOn(standIn);
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const QString code = QStringLiteral("0104600439931256215JgXJ5.T");
    const Receipt sale = addOrder(QStringLiteral("2"), {{1, 35000, 1, 0, code}, {2, 15000, 1}}, {{1, 50000}});
    EXPECT_EQ(sell(sale), QString());
    const QList<QJsonObject> receipts = standIn.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].value("lines").toArray()[0].toObject().value("marking_code").toString(), code)
        << QJsonDocument(receipts[0]).toJson().toStdString();
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 50000"});
}

// HTTPS with the client certificate of the register's authority, made for
// the test: the day's sale goes through and the register sees the terminal's
// certificate.
TEST_F(KassatkaDay, HttpsWithTheClientCertificate)
{
    QTemporaryDir certs;
    ASSERT_TRUE(makeCertificates(certs));
    KassatkaStandIn standIn({QStringLiteral("--cert-dir"), certs.path()});
    startOn(standIn, https(standIn, certs, QStringLiteral("client")));
    EXPECT_EQ(action(&Kkt::Service::openKKtShift), QStringList({"false", "Смена открыта"}));
    const Receipt sale = addOrder(QStringLiteral("3"), {{1, 35000, 1}, {2, 15000, 1}}, {{1, 30000}, {2, 20000}});
    EXPECT_EQ(sell(sale), QString());
    const QList<QJsonObject> requests = standIn.records(QStringLiteral("requests"));
    ASSERT_FALSE(requests.isEmpty());
    for (const QJsonObject& request : requests)
        EXPECT_EQ(request.value("client_cert").toString(), QStringLiteral("velmora-terminal"));
    EXPECT_EQ(standIn.records(QStringLiteral("receipts")).size(), 1);
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 50000"});
}

// A certificate of another authority is refused at the handshake: the register
// never counts as reachable, the screen says so, no report is journalled as
// made, and the register did nothing.
TEST_F(KassatkaDay, HttpsWithAWrongCertificateIsRefused)
{
    QTemporaryDir certs;
    ASSERT_TRUE(makeCertificates(certs));
    KassatkaStandIn standIn({QStringLiteral("--cert-dir"), certs.path()});
    startOn(standIn, https(standIn, certs, QStringLiteral("wrong-client")));
    EXPECT_EQ(action(&Kkt::Service::xReport).value(0), QStringLiteral("Невозможно установить соединение с ККТ Касса 1"));
    EXPECT_TRUE(journal().filter(QRegularExpression("^XReport 1 ")).isEmpty());
    EXPECT_TRUE(standIn.records(QStringLiteral("requests")).isEmpty());
}

// A broken answer never has the sale sent blind (see expectBrokenSaleEnded):
// never a receipt on the register that the terminal counts as failed, nor
// one made twice. The next sale goes through.
TEST_F(KassatkaDay, BrokenAnswersAreClearErrorsAndTheNextSaleWorks)
{
    KassatkaStandIn standIn;
    startOn(standIn);
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const char* faults[] = {"error Complex 1 69", "not-json Complex",  "truncated Complex", "wrong-types Complex",
                            "silence Complex",    "close Complex",     "close-after Complex"};
    int number = 10;
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        const qsizetype before = standIn.records(QStringLiteral("receipts")).size();
        const int rows = int(journal().size());
        ASSERT_FALSE(standIn.control(QStringLiteral("fault ") + QLatin1String(fault)).join("").startsWith("ERR"));
        const Receipt broken = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        const QString failure = sell(broken);
        standIn.control(QStringLiteral("faults-clear"));
        const qsizetype registered = standIn.records(QStringLiteral("receipts")).size() - before;
        expectBrokenSaleEnded(broken, failure, registered, rows);
        EXPECT_EQ(standIn.records(QStringLiteral("receipts")).size() - before, registered) << "sold twice";

        const Receipt next = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        EXPECT_EQ(sell(next), QString());
        EXPECT_EQ(fiscalRows(next), QStringList{"sell 15000"});
    }
}

// A reply that came twice on the wire, late (after the sale it answers had
// ended), never lends its data to a later sale: every receipt stored is the
// register's document of that receipt (its number, sign and total), none is
// stored twice, and each sale reported sold is on the register once.
// The cases of fiscal tasks under faults.
class KassatkaDayFaults : public KassatkaDay
{
};

TEST_F(KassatkaDayFaults, AReplyThatCameTwiceNeverBecomesTheNextSalesRecord)
{
    KassatkaStandIn standIn;
    ASSERT_TRUE(standIn.isRunning());
    NetfaultProxy proxy(standIn.port(), QStringLiteral("http"));
    ASSERT_TRUE(proxy.isRunning());
    startOn(standIn, {{"address", QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port())}});
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const char* faults[] = {"double-reply match Complex once", "double-reply match LongDeviceStatus once"};
    int number = 10;
    QList<Receipt> sold;
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QStringLiteral("delay 200")));
        ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QLatin1String(fault)));
        for (int k = 0; k < 2; ++k) {
            ++number;
            const Receipt receipt = addOrder(QString::number(number), {{2, 10000 + 100 * number, 1}},
                                             {{1, 10000 + 100 * number}});
            EXPECT_EQ(sell(receipt), QString()) << "receipt " << number;
            sold.append(receipt);
        }
        ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QStringLiteral("none")));
    }
    flushJournal();
    const QList<CounterpartDocument> documents = standIn.documents();
    for (const Receipt& receipt : sold) {
        const QStringList stored = column(QStringLiteral("SELECT kkt_doc_number || ' ' || kkt_doc_sign || ' ' || "
                                                         "kkt_total FROM receipt_fiscal WHERE receipt_uuid = ?"),
                                          {receipt.uuid});
        ASSERT_EQ(stored.size(), 1) << stored.join(", ").toStdString();
        const qint64 total = column(QStringLiteral("SELECT SUM(total) FROM receipt_item WHERE receipt_uuid = ?"),
                                    {receipt.uuid}).value(0).toLongLong();
        QStringList made;
        for (const CounterpartDocument& document : documents) {
            if (document.type == QStringLiteral("sell") && document.total == total)
                made << QStringLiteral("%1 %2 %3").arg(document.number).arg(document.sign).arg(document.total);
        }
        EXPECT_EQ(made, stored);
    }
}

// A receipt request the driver gave up on may still reach the register: each
// request is a connection of its own, with no order between them, so a
// question answered at once proves nothing, and nor does one answered later.
// The register is asked once its answer time is over. A request that reached
// it late (held in the network past the driver's time-out) made a document
// the register tells nothing of; one that never reached it (lost in the
// network) leaves the counter where it stood, which does not tell that it
// never will: either way the receipt is flagged, never sold twice, and the
// person is told what to look for.
TEST_F(KassatkaDayFaults, ARequestGivenUpOnIsNeverSentAgainWhileTheRegisterMayStillGetIt)
{
    KassatkaStandIn standIn;
    NetfaultProxy proxy(standIn.port(), QStringLiteral("http"));
    ASSERT_NO_FATAL_FAILURE(startBehind(standIn, proxy, 1000));
    // The documents stay in the data operator's queue: the register tells its
    // last document's number while the queue holds one. A first sale names
    // the counter, so that no question goes ahead of the next sale's request.
    ASSERT_EQ(sell(addOrder(QStringLiteral("60"), {{2, 10000, 1}}, {{1, 10000}})), QString());
    const struct
    {
        const char* name;
        const char* fault; // on the receipt's request alone
        int documents;     // receipts the register made
        int lost;          // receipt requests that never reach the register
        const char* says;  // the flag, before the receipt's number
    } cases[] = {
        {"held past the time-out", "hold-request 1500 match Complex once", 1, 0,
         "касса не сообщает, что в её последнем документе: проверьте, есть ли на кассе чек заказа №"},
        {"lost on its way", "lose-request match Complex once", 0, 1,
         "касса не ответила; задание могло дойти до ККТ позже — проверьте, есть ли на кассе чек заказа №"},
    };
    int number = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = sales(standIn);
        const QString shown = QString::number(++number);
        const Receipt receipt = addOrder(shown, {{2, 10000 + number, 1}}, {{1, 10000 + number}});
        standIn.control(QStringLiteral("clear"));
        // Only the receipt's request (the Complex one) is held or lost, once:
        // the questions and the status polls pass.
        ASSERT_TRUE(proxy.fault(QStringLiteral("up"), QLatin1String(c.fault)));
        QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
        const QString failure = failureOf(sale);
        flushJournal();
        // Every receipt request the driver sent that the network did not lose
        // has reached the register (a held one late) before it is counted.
        const QStringList sent = column(QStringLiteral("SELECT uuid FROM kkt_task WHERE name = 'Sell' AND "
                                                       "instr(body, ?) > 0"),
                                        {QStringLiteral("\"Price\":%1").arg(10000 + number)});
        const auto reached = [&standIn] {
            int complex = 0;
            for (const QJsonObject& request : standIn.records(QStringLiteral("requests")))
                complex += request.value(QStringLiteral("path")).toString() == QLatin1String("Complex") ? 1 : 0;
            return complex;
        };
        EXPECT_TRUE(waitUntil([&] { return reached() >= sent.size() - c.lost; }, 30000))
            << reached() << " of " << sent.size() << " requests reached the register";
        EXPECT_EQ(sales(standIn) - before, c.documents) << "sold twice, or never";
        EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 0);
        EXPECT_EQ(sent.size(), 1) << "sent again";
        // The register tells its counter alone: the person looks for the
        // receipt on the register, and nothing says it "does not match".
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.says) + shown)) << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("не совпадает"))) << failure.toStdString();
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3 AND "
                                                                         "json_extract(context, '$.receipt_uuid') = ?"),
                        {receipt.uuid}),
                  1);
    }
}

// A receipt request that the register reads only after the service's wait
// for a request given up on is over (busy printing): the unmoved counter
// proves nothing, as nothing bounds how late a register reads a request it
// was sent. The sale is never sent again: the register makes it once, and
// the receipt is flagged with what may have happened and what to look for.
TEST_F(KassatkaDayFaults, ARequestReadAfterTheWaitMakesOneDocumentAndIsFlagged)
{
    KassatkaStandIn standIn;
    ASSERT_NO_FATAL_FAILURE(startOn(standIn, {{"timeout_ms", 1000}}));
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    // The documents stay in the data operator's queue (the register tells its
    // counter then); the first sale names the counter.
    ASSERT_EQ(sell(addOrder(QStringLiteral("80"), {{2, 10080, 1}}, {{1, 10080}})), QString());
    const Kkt::IDevice* device = kkt->registers()->deviceByUuid(reg);
    ASSERT_NE(device, nullptr);
    const int late = 1000 + device->lateRequestMs() + 1000;
    const int before = sales(standIn);
    ASSERT_FALSE(standIn.control(QStringLiteral("fault read-late Complex 1 %1").arg(late)).join("").startsWith("ERR"));
    const Receipt receipt = addOrder(QStringLiteral("81"), {{2, 10081, 1}}, {{1, 10081}});
    const QString failure = sell(receipt);
    // The late request is done before anything is counted.
    ASSERT_TRUE(waitUntil([&] { return !standIn.control(QStringLiteral("state")).join("").contains("\"late\": 1"); },
                          30000));
    EXPECT_EQ(sales(standIn) - before, 1) << "sold twice, or never";
    EXPECT_TRUE(failure.contains(QStringLiteral("касса не ответила; задание могло дойти до ККТ позже — проверьте, "
                                                "есть ли на кассе чек заказа №81, прежде чем повторять")))
        << failure.toStdString();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 0);
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue"), QStringLiteral("state = 3 AND "
                                                                     "json_extract(context, '$.receipt_uuid') = ?"),
                    {receipt.uuid}),
              1);
    EXPECT_TRUE(journal().filter(QStringLiteral("отправлено снова")).isEmpty()) << journal().join(" | ").toStdString();
}

// A receipt request whose connection the register refuses never reached it
// (nothing of it was written): it goes once more, and the register makes the
// receipt once. Refused again, the sale fails with nothing made, and may be
// sold again.
TEST_F(KassatkaDayFaults, ARefusedConnectionSendsTheSaleOnceMore)
{
    KassatkaStandIn standIn;
    ASSERT_TRUE(standIn.isRunning());
    RefusingPort port(standIn.port());
    ASSERT_NE(port.port(), 0);
    ASSERT_NO_FATAL_FAILURE(
        startOn(standIn, {{"address", QStringLiteral("http://127.0.0.1:%1/").arg(port.port())}, {"timeout_ms", 3000}}));
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    ASSERT_EQ(sell(addOrder(QStringLiteral("90"), {{2, 10090, 1}}, {{1, 10090}})), QString());
    int number = 90;
    expectRefusedSalesSentOnceMore([&] { port.refuse(); }, [&] { port.accept(); },
                                   [&] { return qsizetype(sales(standIn)); }, [](int n) { return 10000 + n; }, number);
}

// A receipt whose reply was lost while the data operator's queue is empty:
// the register tells no document counter, so its outcome is always flagged,
// with a text that says so.
TEST_F(KassatkaDayFaults, AnUnknownOutcomeIsFlaggedWithWhatTheRegisterCannotTell)
{
    KassatkaStandIn standIn;
    NetfaultProxy proxy(standIn.port(), QStringLiteral("http"));
    ASSERT_NO_FATAL_FAILURE(startBehind(standIn, proxy, 1000));
    const Receipt receipt = addOrder(QStringLiteral("71"), {{2, 10071, 1}}, {{1, 10071}});
    const qsizetype made = standIn.documents().size();
    ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QStringLiteral("lose-reply match Complex once")));
    QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
    // The register made the receipt; then everything went to the data
    // operator (its queue is empty) before the register is asked, once its
    // answer time is over.
    ASSERT_TRUE(waitUntil([&] { return standIn.documents().size() > made; }, 30000));
    ASSERT_FALSE(standIn.control(QStringLiteral("sent")).join(QLatin1Char(' ')).contains(QStringLiteral("ERR")));
    const QString failure = failureOf(sale);
    flushJournal();
    EXPECT_TRUE(failure.contains(QStringLiteral("касса не сообщает, какой документ последний: "
                                                "проверьте, есть ли на кассе чек заказа №71")))
        << failure.toStdString();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);
}

// A marking code checked through the fiscal service: the register validates
// it; a code it rejects fails the check with the register's text.
TEST_F(KassatkaDay, AMarkingCodeIsCheckedByTheRegister)
{
    KassatkaStandIn standIn;
    startOn(standIn);
    const QByteArray good("MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQx");
    const QByteArray rejected("MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQ=");
    ASSERT_FALSE(standIn.control(QStringLiteral("reject-code ") + QString::fromLatin1(rejected)).join("").startsWith("ERR"));
    const struct
    {
        QByteArray code;
        QString failure;
    } cases[] = {{good, QString()}, {rejected, QStringLiteral("Код маркировки не прошёл проверку / ")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(failureOf(kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::MarkingCheckTask>::create(c.code, 0))),
                  c.failure);
        const QList<QJsonObject> checked = standIn.records(QStringLiteral("marking"));
        ASSERT_FALSE(checked.isEmpty());
        EXPECT_EQ(checked.last().value("code").toString(), QString::fromLatin1(c.code));
    }
    EXPECT_EQ(standIn.records(QStringLiteral("marking")).size(), 2);
}

} // namespace
