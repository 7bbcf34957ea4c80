// The Kassatka driver against the register stand-in on 127.0.0.1: the
// device's tasks over HTTP and HTTPS, the receipt a register stores, broken
// answers, and the request builder and answer parser on their own.
#include "devicetask.h"
#include "eventloop.h"
#include "kassatkastandin.h"
#include "netfaultproxy.h"
#include "registeredit.h"
#include "silenthost.h"
#include "scopedtimezone.h"
#include "testselltask.h"
#include "testdocument.h"
#include "threadrefusal.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/kkt/tasks/syncdatatimetask.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/makers/kassatka/kassatkaanswereparser.h"
#include "devices/makers/kassatka/kassatkakktdevice.h"
#include "devices/makers/kassatka/kassatkasettingstree.h"
#include "devices/shared/amenu.h"
#include "devices/shared/amenuitem.h"
#include "devices/shared/networkexception.h"
#include "devices/shared/settled.h"

#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace {

class KassatkaRegister : public ::testing::Test
{
protected:
    explicit KassatkaRegister(const QStringList& standInArgs = {}) : standIn(standInArgs) {}
    void SetUp() override { ASSERT_TRUE(standIn.isRunning()); }

    std::unique_ptr<Kassatka::KktDevice> device(QJsonObject settings = {})
    {
        if (!settings.contains(QStringLiteral("address")))
            settings.insert(QStringLiteral("address"), QStringLiteral("http://127.0.0.1:%1/").arg(standIn.port()));
        settings.insert(QStringLiteral("timeout_ms"), 2000);
        auto made = std::make_unique<Kassatka::KktDevice>(settings);
        made->setWorkInterval(5);
        made->setConnectRetryDelay(20);
        return made;
    }

    KassatkaStandIn standIn;
};

// A shift of sales, returns and prints; cash in and cash out have no request
// of this register and are answered so, without one.
TEST_F(KassatkaRegister, AShiftOfSalesReturnsCashAndPrintsReachesTheRegisterToTheKopeck)
{
    auto kkt = device();
    QStringList journal;
    QObject::connect(kkt.get(), &Kkt::IDevice::taskEndExecute,
                     [&](QString, QJsonDocument, int code, QString error) { journal << QString::number(code) + error; });

    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);
    const auto cashIn = run(*kkt, QSharedPointer<Kkt::CashInTask>::create(50000, QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(cashIn.errorCode, -9);
    EXPECT_EQ(cashIn.error, QStringLiteral("Операция не поддерживается"));
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);

    // 2 x 123.45 at 20 %, 0.5 kg at 10 % with 0.01 taken off, a 0 % drink;
    // cash and two cashless payments.
    const auto sold = sale({{"Борщ \"фирменный\"", 12345, 2, 24690, "vat20"},
                            {"Сыр <бри> & мёд", 99999, 0.5, 49999, "vat10"},
                            {"Вода", 5000, 1, 5000, "vat0"}},
                           {{0, 20000}, {1, 40000}, {1, 19689}});
    const Kkt::IDevice::PromiseAnswer answer = run(*kkt, sold);
    ASSERT_EQ(answer.errorCode, 0) << answer.error.toStdString();
    EXPECT_EQ(KassatkaAnswereParser().parse(answer.answer.object()).total, 79689.0);

    const Kkt::IDevice::PromiseAnswer returned = run(*kkt, sale({{"Вода", 5000, 1, 5000, "vat0"}}, {{0, 5000}},
                                                                Kkt::BaseSellTask::TYPE_RETURN));
    EXPECT_EQ(returned.errorCode, 0) << returned.error.toStdString();
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::CashOutTask>::create(10000, QStringLiteral("Иванов"), QString())).errorCode, -9);

    // A document printed as text reaches the tape as its rules; one printed
    // as a picture as none.
    auto document = QSharedPointer<TestDocument>::create();
    document->text(QStringLiteral("Стол 5: \"Борщ\" <x2> & хлеб")).separator().text(QStringLiteral("Спасибо")).separator();
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::PrintTask>::create(document, 0, true)).errorCode, 0);
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::PrintTask>::create(document, 576, false)).errorCode, 0);
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::CloseShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);

    const QList<QJsonObject> receipts = standIn.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 2);
    const QJsonObject stored = receipts.first();
    EXPECT_EQ(stored.value("type").toString(), QStringLiteral("sale"));
    EXPECT_EQ(stored.value("total").toDouble(), 79689.0);
    const QJsonArray lines = stored.value("lines").toArray();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toObject().value("description").toString(), QStringLiteral("Борщ \"фирменный\""));
    EXPECT_EQ(lines[0].toObject().value("sum").toDouble(), 24690.0);
    // The 0.01 taken off goes as the unit price that gives the line's sum.
    EXPECT_EQ(lines[1].toObject().value("sum").toDouble(), 49999.0);
    EXPECT_EQ(lines[1].toObject().value("price").toDouble(), 99997.0);
    EXPECT_EQ(lines[1].toObject().value("discount").toDouble(), 0.0);
    EXPECT_EQ(lines[1].toObject().value("tax_id").toInt(), 2);
    const QJsonObject payments = stored.value("payments").toObject();
    EXPECT_EQ(payments.value("Cash").toArray(), QJsonArray({20000}));
    EXPECT_EQ(payments.value("NonCash").toArray(), QJsonArray({40000, 19689}));
    EXPECT_EQ(receipts.last().value("type").toString(), QStringLiteral("return"));

    QStringList kinds;
    for (const QJsonObject& report : standIn.records(QStringLiteral("reports")))
        kinds << report.value("kind").toString();
    EXPECT_EQ(kinds, (QStringList{"open_shift", "x_report", "close_shift"}));
    QStringList paths;
    for (const QJsonObject& request : standIn.records(QStringLiteral("requests")))
        paths << request.value("path").toString();
    EXPECT_FALSE(paths.contains("CashIn") || paths.contains("CashOut")) << paths.join(' ').toStdString();

    const QStringList prints = standIn.control(QStringLiteral("prints"));
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(prints.first().toUtf8()).array(),
              QJsonArray({QString(64, QLatin1Char('_')), QString(64, QLatin1Char('_'))}));
    EXPECT_EQ(journal.size(), 7);
}

// Every VAT key of the catalogue reaches the register as its tax rate; the
// catalogue's "none" is the register's "no VAT" (the register refuses a line
// without a rate it knows).
TEST_F(KassatkaRegister, EveryVatKeyIsARateTheRegisterKnows)
{
    auto kkt = device();
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);
    const struct
    {
        const char* vat;
        int taxId;
    } cases[] = {{"vat20", 1}, {"vat10", 2}, {"vat0", 3},   {"no", 4},     {"none", 4},
                 {"vat120", 5}, {"vat110", 6}, {"vat22", 11}, {"vat122", 12}};
    QList<Position> positions;
    for (const auto& c : cases)
        positions.append({c.vat, 1000, 1, 1000, c.vat});
    const auto sold = run(*kkt, sale(positions, {{0, 1000 * int(std::size(cases))}}));
    ASSERT_EQ(sold.errorCode, 0) << sold.error.toStdString();
    const QList<QJsonObject> receipts = standIn.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 1);
    const QJsonArray lines = receipts.first().value("lines").toArray();
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toObject().value("tax_id").toInt(), cases[i].taxId) << cases[i].vat;
}

// An order of 1,270.30 whose discounts leave positions no one unit price
// gives: the register charges 1,270.30, every line at a unit price and
// without a discount of its own.
TEST_F(KassatkaRegister, ADiscountedOrderCostsOnTheRegisterWhatItCostsOnTheOrder)
{
    auto kkt = device();
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);
    const auto sold = run(*kkt, sale({{"Суп", 12343, 3, 37030, "vat20"},
                                      {"Сок", 3333, 3, 10000, "vat10"},
                                      {"Сыр", 99999, 0.5, 49999, "vat10"},
                                      {"Хлеб", 100, 1.5, 151, "no"},
                                      {"Чай", 10000, 3, 29850, "vat20"}},
                                     {{0, 27030}, {1, 100000}}));
    ASSERT_EQ(sold.errorCode, 0) << sold.error.toStdString();
    EXPECT_EQ(sold.answer.object().value("GrandTotal").toDouble(), 127030.0);
    const QList<QJsonObject> receipts = standIn.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts.first().value("total").toDouble(), 127030.0);
    for (const QJsonValue& line : receipts.first().value("lines").toArray())
        EXPECT_EQ(line.toObject().value("discount").toDouble(), 0.0) << line.toObject().value("description").toString().toStdString();
}

// The register's last document: the fiscal storage's number, and the last
// document of the exchange queue while it holds any, else unknown (never a
// wrong number): the register's status states no document counter, and a
// status that names one is not read for it. Asked without a request that
// makes or changes a document.
TEST_F(KassatkaRegister, TheLastDocumentIsTheRegistersOwn)
{
    auto kkt = device();
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);
    ASSERT_EQ(run(*kkt, sale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}})).errorCode, 0);
    bool listed = false;
    const QList<CounterpartDocument> documents = standIn.documents(&listed);
    ASSERT_TRUE(listed);
    ASSERT_EQ(documents.size(), 2);
    const qint64 lastNumber = documents.last().number;
    const QString counterless =
        QStringLiteral(R"({"Response":{"Error":0,"Status":{"Mode":2}},"FNSerialNumber":[57,57]})");
    const QString naming = QStringLiteral(
        R"({"Response":{"Error":0,"Status":{"Mode":2,"DocumentNumber":%1}},"FNSerialNumber":[57,57]})")
                               .arg(lastNumber + 5);

    struct Case
    {
        const char* what;
        QString deviceStatus; // the reply to LongDeviceStatus; empty: the register's own
        bool allSent;         // the exchange queue is empty
        qint64 number;        // the number told, -1 unknown
    };
    const Case cases[] = {
        {"the exchange queue's last", {}, false, lastNumber},
        {"the exchange queue's last, a status without the storage's number", counterless, false, lastNumber},
        {"a status naming a counter", naming, false, lastNumber},
        {"all documents sent", {}, true, -1},
        {"all documents sent, a status naming a counter", naming, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standIn.control(QStringLiteral("clear"));
        if (c.allSent) {
            ASSERT_TRUE(standIn.control(QStringLiteral("sent")).isEmpty());
        }
        if (!c.deviceStatus.isEmpty()) {
            ASSERT_EQ(standIn.control(QStringLiteral("reply LongDeviceStatus ") + c.deviceStatus), QStringList());
        }
        const auto asked = run(*kkt, QSharedPointer<Kkt::LastDocumentTask>::create());
        ASSERT_EQ(asked.errorCode, 0) << asked.error.toStdString();
        const auto last = Kkt::LastDocument::fromJson(asked.answer.object());
        EXPECT_EQ(last.documentNumber, c.number);
        // A storage number of the wrong form is no number of the register's.
        EXPECT_EQ(last.fnNumber, c.deviceStatus.isEmpty() ? QStringLiteral("9960440300112233") : QString());
        QStringList paths;
        for (const QJsonObject& request : standIn.records(QStringLiteral("requests")))
            paths << request.value("path").toString();
        EXPECT_EQ(paths, (QStringList{"LongDeviceStatus", "GetFDOExchangeStatus"}));
    }
}

// The "RequestId" of each request the register received for `path`, in order.
QStringList requestIds(KassatkaStandIn& standIn, const QString& path)
{
    QStringList ids;
    for (const QJsonObject& request : standIn.records(QStringLiteral("requests"))) {
        if (request.value("path").toString() != path)
            continue;
        const QJsonObject body = request.contains("body")
                                     ? request.value("body").toObject()
                                     : QJsonDocument::fromJson(request.value("raw").toString().toUtf8()).object();
        ids << body.value("RequestId").toString();
    }
    return ids;
}

// Every "RequestId" the register received, in order.
QStringList allRequestIds(KassatkaStandIn& standIn)
{
    QStringList ids;
    for (const QJsonObject& request : standIn.records(QStringLiteral("requests"))) {
        const QJsonObject body = request.contains("body")
                                     ? request.value("body").toObject()
                                     : QJsonDocument::fromJson(request.value("raw").toString().toUtf8()).object();
        ids << body.value("RequestId").toString();
    }
    return ids;
}

// A receipt whose reply is lost, cut, spoiled, not the register's or never
// comes, after the request went out, is in doubt: it is answered with the
// code of an unknown outcome and a text that says so, never as made and
// never sent again; the register holds the receipt at most once. A refusal
// is the register's answer: its code, nothing made. Every request carries a
// "RequestId" of its own, and the next sale goes through.
// The cases of fiscal tasks under faults.
class KassatkaFaults : public KassatkaRegister
{
};

TEST_F(KassatkaFaults, AReceiptWhoseReplyIsBrokenIsInDoubtAndNeverSentAgain)
{
    struct Case
    {
        const char* fault;
        int code;   // the task's answer code
        int stored; // receipts the register holds afterwards
    };
    const Case cases[] = {
        {"error Complex 1 69", 69, 0},                           // the register refused it
        {"not-json Complex", Kkt::IDevice::OutcomeUnknownCode, 1}, // spoiled after the register acted
        {"truncated Complex", Kkt::IDevice::OutcomeUnknownCode, 1},
        {"wrong-types Complex", Kkt::IDevice::OutcomeUnknownCode, 1},
        {"silence Complex", Kkt::IDevice::OutcomeUnknownCode, 0}, // no reply within the time-out
        {"close Complex", Kkt::IDevice::OutcomeUnknownCode, 0},   // closed before the register acted
        {"close-after Complex", Kkt::IDevice::OutcomeUnknownCode, 1}, // closed after it acted
        {"reboot before-close once", Kkt::IDevice::OutcomeUnknownCode, 0}, // restarted before it made it
        {"reboot after-close once", Kkt::IDevice::OutcomeUnknownCode, 1},  // restarted once it was made
    };
    auto kkt = device();
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        standIn.control(QStringLiteral("clear"));
        const qsizetype before = standIn.documents().size();
        ASSERT_FALSE(standIn.control(QStringLiteral("fault ") + QLatin1String(c.fault)).join("").startsWith("ERR"));
        QList<std::pair<int, QString>> ends;
        QObject::connect(kkt.get(), &Kkt::IDevice::taskEndExecute,
                         [&](QString, QJsonDocument, int code, QString error) { ends.append({code, error}); });
        const auto broken = run(*kkt, sale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
        QObject::disconnect(kkt.get(), &Kkt::IDevice::taskEndExecute, nullptr, nullptr);
        standIn.control(QStringLiteral("faults-clear"));

        EXPECT_EQ(broken.errorCode, c.code) << broken.error.toStdString();
        EXPECT_FALSE(broken.error.isEmpty());
        if (c.code == Kkt::IDevice::OutcomeUnknownCode) {
            EXPECT_TRUE(broken.error.contains(QStringLiteral("проверьте кассу"))) << broken.error.toStdString();
        }
        EXPECT_EQ(standIn.documents().size() - before, c.stored);
        EXPECT_EQ(requestIds(standIn, QStringLiteral("Complex")).size(), 1) << "the receipt was sent again";
        ASSERT_EQ(ends.size(), 1);
        EXPECT_EQ(ends.first().first, broken.errorCode);

        const auto next = run(*kkt, sale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
        EXPECT_EQ(next.errorCode, 0) << next.error.toStdString();
        const QStringList ids = allRequestIds(standIn);
        EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size()) << ids.join(' ').toStdString();
        for (const QString& id : ids)
            EXPECT_EQ(id.size(), 36) << id.toStdString();
    }
}

// An HTTP error status from the register's server after the receipt reached
// it is no answer of the register's: the outcome is in doubt, the receipt
// is not sent again.
TEST_F(KassatkaFaults, AServerErrorAfterTheReceiptReachedTheRegisterIsInDoubt)
{
    NetfaultProxy proxy(standIn.port(), QStringLiteral("http"));
    if (!proxy.isRunning())
        GTEST_SKIP() << "the fault proxy knows no replies (--framing http) yet";
    auto kkt = device({{"address", QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port())}});
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);
    ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QStringLiteral("http-500 match Complex once")));
    const auto broken = run(*kkt, sale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
    EXPECT_EQ(broken.errorCode, Kkt::IDevice::OutcomeUnknownCode) << broken.error.toStdString();
    EXPECT_EQ(standIn.documents().size(), 2); // the shift's opening and the receipt
    EXPECT_EQ(requestIds(standIn, QStringLiteral("Complex")).size(), 1);
}

// A reply that comes twice, breaks off or is spoiled on the wire is never
// taken for the reply to a later request: each sale after it is answered with its own
// document (the register's next number, its own total), and a status query
// whose reply came twice leaves no reply behind for the sale that follows.
// The broken receipt itself is either answered from its own first copy or in
// doubt, never sent again.
TEST_F(KassatkaFaults, AReplyThatCameTwiceOrBrokeOffIsNeverTheNextRequestsReply)
{
    NetfaultProxy proxy(standIn.port(), QStringLiteral("http"));
    ASSERT_TRUE(proxy.isRunning());
    auto kkt = device({{"address", QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port())}});
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);

    struct Case
    {
        const char* fault;
        int lateMs;    // each chunk the register sends is held so long (the copy comes late)
        bool query;    // the fault hits a last-document query, then a sale follows
        int code;      // the broken sale's answer code (a query's: 0)
        int stored;    // receipts the broken sale left on the register
    };
    const Case cases[] = {
        {"double-reply match Complex once", 0, false, 0, 1},
        {"double-reply match Complex once", 200, false, 0, 1},
        {"cut-reply match Complex once", 0, false, Kkt::IDevice::OutcomeUnknownCode, 1},
        {"spoil-reply match Complex once", 0, false, Kkt::IDevice::OutcomeUnknownCode, 1},
        {"double-reply match LongDeviceStatus once", 200, true, 0, 0},
        {"double-reply match GetFDOExchangeStatus once", 200, true, 0, 0},
    };
    int price = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fault << ", late by " << c.lateMs << " ms");
        standIn.control(QStringLiteral("clear"));
        const qsizetype before = standIn.documents().size();
        if (c.lateMs > 0) {
            ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QStringLiteral("delay %1").arg(c.lateMs)));
        }
        ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QLatin1String(c.fault)));
        if (c.query) {
            const auto asked = run(*kkt, QSharedPointer<Kkt::LastDocumentTask>::create());
            EXPECT_EQ(asked.errorCode, 0) << asked.error.toStdString();
            EXPECT_EQ(Kkt::LastDocument::fromJson(asked.answer.object()).documentNumber, before);
        } else {
            price += 100;
            const auto broken = run(*kkt, sale({{"Чай", price, 1, price, "vat20"}}, {{0, price}}));
            EXPECT_EQ(broken.errorCode, c.code) << broken.error.toStdString();
            if (broken.errorCode == 0) {
                EXPECT_EQ(qint64(broken.answer.object().value("FiscalDocNumber").toDouble()), before + 1);
                EXPECT_EQ(qint64(broken.answer.object().value("GrandTotal").toDouble()), price);
            }
            EXPECT_EQ(requestIds(standIn, QStringLiteral("Complex")).size(), 1) << "the receipt was sent again";
        }
        EXPECT_EQ(standIn.documents().size() - before, c.stored);
        ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QStringLiteral("none")));

        price += 100;
        const auto next = run(*kkt, sale({{"Кофе", price, 1, price, "vat20"}}, {{0, price}}));
        ASSERT_EQ(next.errorCode, 0) << next.error.toStdString();
        const QList<CounterpartDocument> documents = standIn.documents();
        ASSERT_EQ(documents.size(), before + c.stored + 1);
        EXPECT_EQ(qint64(next.answer.object().value("FiscalDocNumber").toDouble()), documents.last().number);
        EXPECT_EQ(qint64(next.answer.object().value("GrandTotal").toDouble()), price);
        EXPECT_EQ(documents.last().total, price);
    }
}

// A query (a custom or status task, not a document) whose reply is spoiled
// fails at once with its own error: it is not sent again.
TEST_F(KassatkaRegister, ASpoiledQueryFailsWithoutBeingSentAgain)
{
    auto kkt = device();
    ASSERT_FALSE(standIn.control(QStringLiteral("fault not-json GetTableData 3")).join("").startsWith("ERR"));
    const auto table = run(*kkt, QSharedPointer<Kkt::CustomTask>::create(QStringLiteral("GetTableData"),
                                                                         QJsonObject{{"Table", 100}, {"Row", 1}}));
    EXPECT_EQ(table.errorCode, Kkt::AnswerCode::UnreadableReply);
    EXPECT_EQ(table.error, QStringLiteral("Ответ кассы не удалось прочитать"));
    EXPECT_EQ(requestIds(standIn, QStringLiteral("GetTableData")).size(), 1);
}

// The marking-code check: one code validated by the register, for a sale or a
// sale return by the item's estimated status; a code the register rejects is
// an error with the register's text.
TEST_F(KassatkaRegister, MarkingCodeCheck)
{
    struct Case
    {
        QByteArray code;
        int status;
        int documentType;
        int errorCode;
    };
    const QByteArray rejected("MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQ=");
    const Case cases[] = {
        {"MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQx", 0, 0, 0}, // a piece article sold
        {"MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQx", 2, 2, 0}, // a piece article returned
        {"MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQx", 5, 0, 0}, // any other status: a sale
        {rejected, 0, 0, 51},
        {"", 0, 0, 51},
    };
    ASSERT_FALSE(standIn.control(QStringLiteral("reject-code ") + QString::fromLatin1(rejected)).join("").startsWith("ERR"));
    auto kkt = device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " status " + std::to_string(c.status));
        standIn.control(QStringLiteral("clear"));
        const qsizetype checked = standIn.records(QStringLiteral("marking")).size();
        const auto answer = run(*kkt, QSharedPointer<Kkt::MarkingCheckTask>::create(c.code, c.status));
        EXPECT_EQ(answer.errorCode, c.errorCode) << answer.error.toStdString();
        EXPECT_EQ(answer.error.isEmpty(), c.errorCode == 0) << answer.error.toStdString();
        const QList<QJsonObject> marking = standIn.records(QStringLiteral("marking"));
        ASSERT_EQ(marking.size(), checked + 1);
        EXPECT_EQ(marking.last().value("code").toString(), QString::fromLatin1(c.code));
        EXPECT_EQ(marking.last().value("document_type").toInt(), c.documentType);
        QList<QJsonObject> requests = standIn.records(QStringLiteral("requests"));
        requests.removeIf([](const QJsonObject& request) { return request.value("path") == "NoOperation"; });
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.first().value("path").toString(), QStringLiteral("PrepareMarkingCodes"));
        const QJsonObject body = requests.first().value("body").toObject();
        EXPECT_EQ(body.value("Password").toInt(), 30);
        EXPECT_EQ(body.value("CleanMarkingCodesId"), QJsonValue(false));
        const QJsonObject sent = body.value("MarkingCodes").toArray().first().toObject();
        EXPECT_EQ(sent.value("Qty").toInt(), 1000);
        EXPECT_EQ(sent.value("Unit").toInt(), 0);
    }
}

TEST_F(KassatkaRegister, UnsupportedAndAcceptanceTasksAreAnsweredWithoutARequest)
{
    auto kkt = device();
    standIn.control(QStringLiteral("clear"));
    const auto custom = run(*kkt, QSharedPointer<Kkt::CustomTask>::create(QString(), QJsonObject{}));
    EXPECT_EQ(custom.errorCode, -9);
    EXPECT_EQ(custom.error, QStringLiteral("Операция не поддерживается"));
    const auto table = run(*kkt, QSharedPointer<Kkt::CustomTask>::create(
                                     QStringLiteral("GetTableData"),
                                     QJsonObject{{"Table", 100}, {"Row", 1}, {"Password", 7}}));
    EXPECT_EQ(table.errorCode, 0) << table.error.toStdString();
    const QList<QJsonObject> requests = standIn.records(QStringLiteral("requests"));
    ASSERT_FALSE(requests.isEmpty());
    const QJsonObject body = requests.last().value("body").toObject();
    EXPECT_EQ(body.value("Password").toInt(), 30);
    EXPECT_FALSE(body.contains("ClientId"));
    EXPECT_EQ(body.value("RequestId").toString().size(), 36);
}

TEST_F(KassatkaRegister, StatusPollFillsTheDeviceInformation)
{
    auto kkt = device();
    const QFuture<bool> poll = kkt->runServiceTasks();
    ASSERT_TRUE(waitFor(poll, 60000));
    EXPECT_TRUE(poll.result());
    EXPECT_FALSE(kkt->shiftStateName().isEmpty());
    EXPECT_FALSE(kkt->row().serialNumber.isEmpty());
    EXPECT_FALSE(kkt->row().fnNumber.isEmpty());
    EXPECT_TRUE(kkt->deviceDateTime().isValid());
}

// What the status poll reads from the register is what the register stated
// or nothing: a count that is no whole number within 64 bits reads as 0 (it
// was cut, 1e300 stored as -9223372036854775808), and a year no calendar
// holds makes no date (2000 + 2147483647 overflowed).
TEST_F(KassatkaRegister, TheStatusPollTakesNoNumberTheRegisterDidNotState)
{
    struct Case
    {
        const char* name;
        const char* exchange;     // the reply to GetFDOExchangeStatus
        const char* deviceStatus; // the reply to LongDeviceStatus
        qint64 firstUnsent;
        qint64 unsent;
        bool clock; // the register's clock is read
    };
    const Case cases[] = {
        {"as stated", R"({"Response":{"Error":0,"Status":{"DocumentNumber":12,"SendQueueLen":3}}})",
         R"({"Response":{"Error":0,"Status":{"Mode":2,"CurrentDate":{"Year":26,"Month":5,"Day":17},)"
         R"("CurrentTime":{"Hour":9,"Minute":5,"Second":0}}}})",
         12, 3, true},
        {"beyond 64 bits", R"({"Response":{"Error":0,"Status":{"DocumentNumber":1e300,"SendQueueLen":-1e300}}})",
         R"({"Response":{"Error":0,"Status":{"Mode":2,"CurrentDate":{"Year":2147483647,"Month":5,"Day":17},)"
         R"("CurrentTime":{"Hour":9,"Minute":5,"Second":0}}}})",
         0, 0, false},
        {"fractions", R"({"Response":{"Error":0,"Status":{"DocumentNumber":12.5,"SendQueueLen":2.5}}})",
         R"({"Response":{"Error":0,"Status":{"Mode":2,"CurrentDate":{"Year":8000,"Month":5,"Day":17},)"
         R"("CurrentTime":{"Hour":9,"Minute":5,"Second":0}}}})",
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kkt = device();
        ASSERT_EQ(standIn.control(QStringLiteral("reply GetFDOExchangeStatus ") + QLatin1String(c.exchange)),
                  QStringList());
        ASSERT_EQ(standIn.control(QStringLiteral("reply LongDeviceStatus ") + QLatin1String(c.deviceStatus)),
                  QStringList());
        const QFuture<bool> poll = kkt->runServiceTasks();
        ASSERT_TRUE(waitFor(poll, 60000));
        EXPECT_TRUE(poll.result());
        EXPECT_EQ(kkt->row().notSentFirstDocNumber, c.firstUnsent);
        EXPECT_EQ(kkt->row().notSentCount, c.unsent);
        EXPECT_EQ(kkt->deviceDateTime().isValid(), c.clock) << kkt->deviceDateTime().toString().toStdString();
        EXPECT_EQ(kkt->row().fnValidityDate != 0, c.clock) << kkt->row().fnValidityDate;
        standIn.control(QStringLiteral("faults-clear"));
    }
}

// The terminal sets the register's clock from its own local clock, and the
// register dates its documents on that clock: a sale is dated the moment it
// was made whatever the terminal's zone.
TEST_F(KassatkaRegister, ASaleIsDatedTheMomentItWasMadeInAnyZone)
{
    auto kkt = device();
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);
    for (const char* zone : {"Europe/Moscow", "America/New_York", "Asia/Kathmandu", "UTC"}) {
        SCOPED_TRACE(zone);
        const ScopedTimeZone local(zone);
        ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::SyncDataTimeTask>::create()).errorCode, 0);
        const Kkt::IDevice::PromiseAnswer sold = run(*kkt, sale({{"Вода", 5000, 1, 5000, "vat0"}}, {{0, 5000}}));
        ASSERT_EQ(sold.errorCode, 0) << sold.error.toStdString();
        const qint64 dated = KassatkaAnswereParser().parse(sold.answer.object()).documentDateTime;
        EXPECT_LT(qAbs(dated - QDateTime::currentSecsSinceEpoch()), 120)
            << qPrintable(QDateTime::fromSecsSinceEpoch(dated, Qt::UTC).toString(Qt::ISODate));
    }
}

// The process at its thread limit: a request for which no thread can be made
// fails at once with a network error, for the driver's caller and for the
// device's task, and nothing reaches the register; once threads can be made
// again the driver and the device go through.
TEST_F(KassatkaRegister, ARequestWithoutAThreadIsAnsweredAndTheNextGoesThrough)
{
    KassatkaKkt_driver driver;
    driver.setSettings(QStringLiteral("http://127.0.0.1:%1/").arg(standIn.port()), {}, {}, {}, {});
    driver.setTimeout(2000);
    auto kkt = device();
    {
        const ThreadRefusal refusal;
        QFuture<bool> refused = driver.checkConnection();
        ASSERT_TRUE(waitFor(refused)) << "the request waits for a thread";
        try {
            refused.waitForFinished();
            FAIL() << "answered without a failure, connected: " << (refused.resultCount() ? refused.result() : false);
        } catch (const KktPrintingShared::NetworkException& failure) {
            EXPECT_FALSE(failure.message().isEmpty());
        }
        // The device's connection request is refused: the task fails with
        // the network error, as when the register does not answer.
        const QFuture<Kkt::IDevice::PromiseAnswer> task =
            kkt->addTask(QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString()), false);
        ASSERT_TRUE(waitFor(task)) << "the task waits for a thread";
        const KktPrintingShared::Settled<Kkt::IDevice::PromiseAnswer> settled = KktPrintingShared::settle(task);
        ASSERT_TRUE(settled.error) << "answered with code " << (settled.value ? settled.value->errorCode : 0);
        EXPECT_THROW(std::rethrow_exception(settled.error), KktPrintingShared::NetworkException);
    }
    ASSERT_GT(ThreadRefusal::refused(), 0) << "a request thread was already there: run this case on its own";
    EXPECT_TRUE(standIn.records(QStringLiteral("requests")).isEmpty()) << "a refused request reached the register";

    const QFuture<bool> connected = driver.checkConnection();
    ASSERT_TRUE(waitFor(connected, 60000));
    EXPECT_TRUE(connected.result());
    const auto opened = run(*kkt, QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(opened.errorCode, 0) << opened.error.toStdString();
    QStringList kinds;
    for (const QJsonObject& report : standIn.records(QStringLiteral("reports")))
        kinds << report.value("kind").toString();
    EXPECT_EQ(kinds, QStringList{QStringLiteral("open_shift")});
}

TEST_F(KassatkaRegister, PlainHttpIsShownAsUnencryptedAndNoAddressIsNotReady)
{
    KktPrintingShared::AMenu menu;
    Kkt::KassatkaSettingsTree tree;
    tree.setRoot(&menu);
    tree.build();
    const KktPrintingShared::AMenuItem* address = menu.findByKey(QStringLiteral("address"));
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->comment().contains(QStringLiteral("не шифруется")));
    EXPECT_TRUE(device()->isUnencrypted());

    auto kkt = device({{QStringLiteral("address"), QStringLiteral("  //")}});
    QStringList errors;
    QObject::connect(kkt.get(), &Kkt::IDevice::error, [&](QString text) { errors << text; });
    const QFuture<bool> connected = kkt->kktConnect();
    ASSERT_TRUE(waitFor(connected));
    EXPECT_FALSE(connected.result());
    EXPECT_EQ(errors, QStringList{QStringLiteral("ККТ не готов, возможно не заданы настройки")});
}

// HTTPS with the client certificate of the register's authority, and a
// certificate of another authority refused.
TEST(KassatkaHttps, ClientCertificateIsShownAndAWrongOneIsRefused)
{
    QTemporaryDir certs;
    ASSERT_TRUE(certs.isValid());
    QProcess maker;
    maker.start(QStringLiteral("python3"), {QStringLiteral(VL_KASSATKA_STANDIN_CERTS), certs.path()});
    ASSERT_TRUE(maker.waitForFinished(60000));
    ASSERT_EQ(maker.exitCode(), 0);

    struct Case
    {
        const char* client;
        bool accepted;
    };
    // A register of its own per case: the network layer keeps connections
    // per address and may reuse one made with the other certificate.
    for (const Case& c : {Case{"wrong-client", false}, Case{"client", true}}) {
        SCOPED_TRACE(c.client);
        KassatkaStandIn standIn({QStringLiteral("--cert-dir"), certs.path()});
        ASSERT_TRUE(standIn.isRunning());
        const QString base = certs.filePath(QString::fromLatin1(c.client));
        Kassatka::KktDevice kkt({{"address", QStringLiteral("HTTPS://127.0.0.1:%1/").arg(standIn.port())},
                                 {"certificate", base + ".pem"},
                                 {"private_key", base + ".key"},
                                 {"ca_certificate", certs.filePath("ca.pem")},
                                 {"user_id", "u-1"},
                                 {"name_device", "kitchen"},
                                 {"timeout_ms", 5000}});
        kkt.setWorkInterval(5);
        kkt.setConnectRetryDelay(20);
        EXPECT_FALSE(kkt.isUnencrypted());
        const auto report = run(kkt, QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванов"), QString()));
        EXPECT_EQ(report.errorCode == 0, c.accepted) << report.error.toStdString();
        const QList<QJsonObject> requests = standIn.records(QStringLiteral("requests"));
        ASSERT_EQ(requests.isEmpty(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(requests.last().value("client_cert").toString(), QStringLiteral("velmora-terminal"));
            EXPECT_EQ(requests.last().value("body").toObject().value("ClientId").toString(), QStringLiteral("u-1"));
            EXPECT_EQ(requests.last().value("body").toObject().value("Device").toString(), QStringLiteral("kitchen"));
        }
    }
}

// The receipt request by receipt type, correction and payments.
TEST(KassatkaReceipt, DocumentTypesCorrectionTotalsAndPayments)
{
    struct Case
    {
        QString type;
        bool correction;
        int documentType;
    };
    const QList<Case> cases{{"full", false, 0}, {"full", true, 0},  {"return", false, 2}, {"return", true, 2},
                            {"buy", false, 1},  {"buy", true, 5},   {"buy_return", false, 3},
                            {"buy_return", true, 7}, {"other", true, 0}};
    Kassatka::KktDeviceMembers members;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + (c.correction ? " correction" : ""));
        TestSellTask task({{"Суп", 12345, 2, 24690, "vat20"}, {"Хлеб", 500, 1, 500, "vat7"}},
                          {{0, 100}, {0, 200}, {1, 5000}}, c.type);
        task.correction = c.correction;
        const QJsonObject body = members.build(QSharedPointer<Kkt::ITask>(&task, [](Kkt::ITask*) {})).body;
        EXPECT_EQ(body.value("DocumentType").toInt(), c.documentType);
        const bool isCorrection = c.correction && c.type != "other";
        EXPECT_EQ(body.contains("Correction"), isCorrection);
        if (isCorrection) {
            EXPECT_EQ(body.value("Tax").toArray(), QJsonArray({4938, 0, 0, 0, 0, 0}));
        }
        EXPECT_EQ(body.value("Cash").toArray(), QJsonArray({100, 200}));
        EXPECT_EQ(body.value("NonCash").toArray(), QJsonArray({5000}));
        const QJsonObject line = body.value("Lines").toArray().first().toObject();
        EXPECT_EQ(line.value("Qty").toDouble(), 2000.0);
        EXPECT_EQ(line.value("Price").toDouble(), 12345.0);
        EXPECT_EQ(body.value("Lines").toArray().last().toObject().value("TaxId").toInt(), 8);
    }
}

// The lines the register reads of each position: whole thousandths at a unit
// price, no discount of their own (the request has none), and as many lines
// as it takes for the register's own sums of them (round(Qty x Price / 1000),
// halves up) to make what the order charged, to the kopeck. The tax sums of
// a correction are those of the positions' sums.
TEST(KassatkaReceipt, EachLineIsWhatTheOrderChargedToTheKopeck)
{
    struct Part
    {
        qint64 thousandths;
        qint64 price;
    };
    struct Case
    {
        const char* what;
        int price;
        double quantity;
        int amount;
        QList<Part> lines; // "Qty" and "Price" sent
        double tax;        // the position's part of the vat20 total of a correction
    };
    const Case cases[] = {
        {"exact: sent as it stands", 12345, 2, 24690, {{2000, 12345}}, 4938},
        {"a share no unit price gives: the rest a kopeck dearer", 12343, 3, 37030, {{2000, 12343}, {1000, 12344}}, 7406},
        {"a discount spread unevenly", 10000, 4, 39998, {{2000, 9999}, {2000, 10000}}, 8000},
        {"a weighed line at the price whose sum is its own", 99999, 0.5, 49999, {{500, 99997}}, 10000},
        {"a weighed line to thousandths", 8692, 1.001, 8700, {{1001, 8691}}, 1740},
        {"a weighed line no one price gives", 100, 1.5, 151, {{1000, 100}, {500, 101}}, 30},
        {"two and a half units, unevenly", 3333, 2.5, 8334, {{1000, 3333}, {1000, 3334}, {500, 3334}}, 1667},
        {"the tax of a line rounds half up", 12348, 1, 12348, {{1000, 12348}}, 2470},
    };
    Kassatka::KktDeviceMembers members;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSellTask task({{"Суп", c.price, c.quantity, c.amount, "vat20"}}, {{0, c.amount}});
        task.correction = true;
        const QJsonObject body = members.build(QSharedPointer<Kkt::ITask>(&task, [](Kkt::ITask*) {})).body;
        const QJsonArray lines = body.value("Lines").toArray();
        ASSERT_EQ(lines.size(), c.lines.size());
        qint64 charged = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines.at(i).toObject();
            EXPECT_EQ(line.value("Qty").toDouble(), double(c.lines.at(i).thousandths)) << i;
            EXPECT_EQ(line.value("Price").toDouble(), double(c.lines.at(i).price)) << i;
            EXPECT_FALSE(line.contains("Discount"));
            EXPECT_EQ(line.value("Description").toString(), QStringLiteral("Суп"));
            charged += (qint64(line.value("Qty").toDouble()) * qint64(line.value("Price").toDouble()) + 500) / 1000;
        }
        // What the register makes of the lines is what the order charged.
        EXPECT_EQ(charged, c.amount);
        EXPECT_EQ(body.value("Tax").toArray().first().toDouble(), c.tax);
    }
}

// The lines printed before and after the positions reach the register as
// their rules; a position's industry requisite goes with each of its lines:
// catering ("048", "mode=horeca") before a marking check's ("030", its
// value), none without either.
TEST(KassatkaReceipt, PositionsCarryTheirIndustryRequisitesAndTheReceiptItsRules)
{
    TestSellTask task({{"Вода", 5000, 1, 5000, "vat20"}, {"Сок", 3333, 3, 10000, "vat20"}, {"Хлеб", 500, 1, 500, "no"}},
                      {{0, 15500}});
    auto* water = static_cast<Kkt::SellTaskItem*>(task.items.at(0));
    water->markcode = QStringLiteral("MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQ=");
    water->reqId = QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-000000000001");
    water->reqTimestamp = QStringLiteral("1700000000000");
    auto* juice = static_cast<Kkt::SellTaskItem*>(task.items.at(1));
    juice->horeca = true;
    juice->reqId = water->reqId;
    juice->reqTimestamp = water->reqTimestamp;
    juice->markcode = water->markcode;
    task.preItems.append(new Printing::DocText(QStringLiteral("Стол 5")));
    task.postItems.append(new Printing::DocText(QStringLiteral("Спасибо")));
    Kassatka::KktDeviceMembers members;
    const QJsonArray lines = members.build(QSharedPointer<Kkt::ITask>(&task, [](Kkt::ITask*) {})).body.value("Lines").toArray();
    ASSERT_EQ(lines.size(), 4); // the juice's 100.00 for three goes as two lines
    const auto industry = [&](qsizetype i) {
        return lines.at(i).toObject().value("IndustryProps").toArray().first().toObject();
    };
    EXPECT_EQ(industry(0).value("Id").toString(), QStringLiteral("030"));
    EXPECT_EQ(industry(0).value("Number").toString(), QStringLiteral("1944"));
    EXPECT_EQ(industry(0).value("Value").toString(), water->industryRequisiteValue());
    EXPECT_EQ(industry(0).value("Date").toObject(), (QJsonObject{{"Day", 21}, {"Month", 11}, {"Year", 2023}}));
    for (qsizetype i : {1, 2}) {
        EXPECT_EQ(industry(i).value("Id").toString(), QStringLiteral("048")) << i;
        EXPECT_EQ(industry(i).value("Value").toString(), QStringLiteral("mode=horeca")) << i;
    }
    EXPECT_FALSE(lines.at(3).toObject().contains("IndustryProps"));
    // Texts are no rules: the lines before and after carry none.
    EXPECT_EQ(lines.first().toObject().value("PreText").toArray(), QJsonArray());
    EXPECT_EQ(lines.last().toObject().value("PostText").toArray(), QJsonArray());
    for (qsizetype i : {1, 2})
        EXPECT_FALSE(lines.at(i).toObject().contains("PreText") || lines.at(i).toObject().contains("PostText")) << i;
}

// A printed document goes as one rule per separator, in text mode only.
TEST(KassatkaReceipt, APrintedDocumentIsItsRules)
{
    auto document = QSharedPointer<TestDocument>::create();
    document->text("Стол 5").separator().text("Борщ").separator().text("Спасибо");
    Kassatka::KktDeviceMembers members;
    const QString rule(64, QLatin1Char('_'));
    const Kassatka::RestRequest text = members.build(QSharedPointer<Kkt::PrintTask>::create(document, 0, true));
    EXPECT_EQ(text.path, QStringLiteral("Batch"));
    EXPECT_EQ(text.body, (QJsonObject{{"Requests", QJsonArray{rule, rule}}}));
    const Kassatka::RestRequest picture = members.build(QSharedPointer<Kkt::PrintTask>::create(document, 576, false));
    EXPECT_EQ(picture.body, (QJsonObject{{"Requests", QJsonArray{}}}));
}

TEST(KassatkaAnswer, FiscalDataInKopecks)
{
    const QJsonObject date{{"Date", QJsonObject{{"Year", 24}, {"Month", 5}, {"Day", 17}}},
                           {"Time", QJsonObject{{"Hour", 9}, {"Minute", 5}, {"Second", 0}}}};
    for (const QJsonValue& sign : {QJsonValue(1234567890.0), QJsonValue("1234567890")}) {
        const KktFiscalResult result = KassatkaAnswereParser().parse(
            {{"Date", date}, {"FiscalDocNumber", 17}, {"FiscalSign", sign}, {"GrandTotal", 79689}, {"TurnNumber", 3}});
        EXPECT_EQ(result.total, 79689.0);
        EXPECT_EQ(result.documentSign, QStringLiteral("1234567890"));
        EXPECT_EQ(result.documentNumber, 17);
        EXPECT_EQ(result.shiftNumber, 3);
    }
    EXPECT_EQ(KassatkaAnswereParser().parse({}).documentSign, QStringLiteral("0"));
}

// The register's clock is the terminal's local clock (the date-time task sets
// it so) and a document's date and time carry no zone: 2024-05-17 09:05:00
// is that wall-clock time in the terminal's zone.
TEST(KassatkaAnswer, TheDocumentsDateIsTheTerminalsLocalTime)
{
    const QJsonObject stamp{{"Date", QJsonObject{{"Year", 24}, {"Month", 5}, {"Day", 17}}},
                            {"Time", QJsonObject{{"Hour", 9}, {"Minute", 5}, {"Second", 0}}}};
    struct Case
    {
        const char* zone;
        QTime utc; // of the same day
    };
    for (const Case& c : {Case{"Europe/Moscow", QTime(6, 5)}, Case{"America/New_York", QTime(13, 5)},
                          Case{"Asia/Kathmandu", QTime(3, 20)}, Case{"UTC", QTime(9, 5)}}) {
        const ScopedTimeZone local(c.zone);
        EXPECT_EQ(KassatkaAnswereParser().parse({{"Date", stamp}}).documentDateTime,
                  QDateTime(QDate(2024, 5, 17), c.utc, Qt::UTC).toSecsSinceEpoch())
            << c.zone;
    }
}

// The OFD exchange status reads the register's error code as a reply does:
// one that no int holds is no success.
TEST(KassatkaAnswer, TheExchangeStatusReadsTheErrorCodeAsARepliesIs)
{
    struct Case
    {
        QByteArray body;
        QJsonValue code; // undefined: no error
    };
    const QList<Case> cases{{R"({"Response": {"Error": 0}, "Status": {"SendQueueLen": 2}})", QJsonValue::Undefined},
                            {R"({"Response": {"Error": 61, "ErrorMessages": ["x"]}})", 61},
                            {R"({"Response": {"Error": 0.5}})", Kkt::AnswerCode::UnreadableReply},
                            {R"({"Response": {"Error": 4294967296}})", Kkt::AnswerCode::UnreadableReply}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const QJsonObject status = Kassatka::KktDevice::ofdStatus(QJsonDocument::fromJson(c.body));
        EXPECT_EQ(status.value("ErrorCode"), c.code);
    }
    EXPECT_EQ(Kassatka::KktDevice::ofdStatus(QJsonDocument::fromJson(cases.first().body)).value("notSentCount"),
              QJsonValue(2));
}

TEST(KassatkaAnswer, RepliesThatAreNotTheRegistersObjectAreErrors)
{
    struct Case
    {
        QByteArray body;
        int code;
    };
    const QList<Case> cases{{R"({"Response": {"Error": 0}})", 0},
                            {R"({"Response": {"Error": 61, "ErrorMessages": ["Смена не открыта"]}})", 61},
                            {"<html>", Kkt::AnswerCode::UnreadableReply},
                            {R"({"Response": "ok"})", Kkt::AnswerCode::UnreadableReply},
                            {R"({"Response": {"Error": "0"}})", Kkt::AnswerCode::UnreadableReply},
                            // An error code no int holds would read as 0, success.
                            {R"({"Response": {"Error": 0.5}})", Kkt::AnswerCode::UnreadableReply},
                            {R"({"Response": {"Error": 4294967296}})", Kkt::AnswerCode::UnreadableReply},
                            {R"({"Response": {"Error": -1e300}})", Kkt::AnswerCode::UnreadableReply},
                            {R"({"Resp)", Kkt::AnswerCode::UnreadableReply}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const KassatkaKkt_driver::KassatkaAnswer answer = KassatkaKkt_driver::decode(c.body);
        EXPECT_EQ(answer.errorCode, c.code);
        EXPECT_EQ(answer.error.isEmpty(), c.code == 0);
        EXPECT_EQ(answer.answer, QString::fromUtf8(c.body));
    }
}

} // namespace

// A register edited to an address without a scheme, then back to its own:
// the X report runs at once, without a restart.
TEST_F(KassatkaRegister, ARegisterEditedToAnAddressWithoutASchemeAndBackWorksWithoutARestart)
{
    const QJsonObject good{{"address", QStringLiteral("http://127.0.0.1:%1/").arg(standIn.port())}, {"timeout_ms", 2000}};
    const QJsonObject bad{{"address", QStringLiteral("127.0.0.1:%1").arg(standIn.port())}, {"timeout_ms", 2000}};
    const RegisterEditRound round = editToBadSettingsAndBack(QStringLiteral("kassatka"), good, bad);
    EXPECT_NE(round.badCheck.errorCode, 0);
    EXPECT_EQ(round.goodCheck.errorCode, 0) << round.goodCheck.error.toStdString();
    EXPECT_TRUE(round.badDeviceWent);
}

// A check of a register at a host that never answers (one that takes the
// connection and stays silent, one that never takes it): "Отмена" ends it
// at once and drops the request; left alone, it ends by the request's
// time-out.
TEST(KassatkaSilentHost, ACheckOfAHostThatNeverAnswersEndsOnCancelAndByItself)
{
    expectSilentChecksEnd([](quint16 port) -> std::unique_ptr<Kkt::IDevice> {
        auto made = std::make_unique<Kassatka::KktDevice>(
            QJsonObject{{"address", QStringLiteral("http://127.0.0.1:%1/").arg(port)}, {"timeout_ms", 10000}});
        made->setWorkInterval(5);
        made->setConnectRetryDelay(20);
        return made;
    });
}
