// The RR-Electro register driver against the second driver library and its
// register emulator on 127.0.0.1: connecting, the status poll filling the
// device's properties, shifts, sales with two payments, corrections with their
// base document, cash to the kopeck, an X report, a non-fiscal document,
// marking-code steps, and broken answers that fail a task clearly while the
// next one works. Also the driver link's reading of answers and its connection
// URI.

#include "devices/kkt/answercodes.h"
#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/markingaccepttask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/makers/rrelectro/rrelectroanswereparser.h"
#include "devices/makers/rrelectro/rrelectrokktdevice.h"
#include "devices/printing/documents/docbarcode.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/doctext.h"

#include "eventloop.h"
#include "lastdocumentexpect.h"
#include "oxdrvjsonemulator.h"
#include "ownopenmark.h"
#include "registeredit.h"
#include "silenthost.h"
#include "scopedtimezone.h"
#include "testdocument.h"
#include "testsale.h"
#include "threadrefusal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QtEndian>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using Answer = Kkt::IDevice::PromiseAnswer;

namespace {

class RRElectroDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        device = std::make_unique<RRElectro::KktDevice>(
            QJsonObject{{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"}, {"IPPort", QString::number(emulator.port())},
                        {"OperatorPassword", "30"}});
        device->setWorkInterval(1);
        device->setConnectRetryDelay(1);
        QObject::connect(device.get(), &Kkt::IDevice::taskStartExecute,
                         [this](const QString&, const QString& name, const QJsonDocument&) { steps << name; });
    }

    Answer run(Kkt::ITask* task)
    {
        QFuture<Answer> answer = device->addTask(QSharedPointer<Kkt::ITask>(task), false);
        EXPECT_TRUE(waitFor(answer, 60000));
        return answer.isFinished() && answer.resultCount() ? answer.result() : Answer{{}, {}, -100, QStringLiteral("no answer")};
    }

    static QString text(const Answer& answer) { return QString::number(answer.errorCode) + QLatin1Char(' ') + answer.error; }

    OxdrvjsonEmulator emulator{QStringLiteral(VL_OXDRVJSON_EMULATOR)};
    std::unique_ptr<RRElectro::KktDevice> device;
    QStringList steps;
};

TEST_F(RRElectroDeviceTest, TheStatusPollFillsTheDevice)
{
    QFuture<bool> polled = device->runServiceTasks();
    ASSERT_TRUE(waitFor(polled, 60000));
    EXPECT_TRUE(polled.result());
    EXPECT_TRUE(device->isConnected());
    EXPECT_EQ(device->shiftStateName(), QStringLiteral("closed"));
    EXPECT_EQ(device->row().serialNumber, QStringLiteral("1234567890123"));
    EXPECT_EQ(device->row().fnNumber, QStringLiteral("9999078900012345"));
    EXPECT_EQ(device->row().organizationInn.trimmed(), QStringLiteral("7700000000"));
    EXPECT_TRUE(device->deviceDateTime().isValid());
    // The card's exchange errors are the register's texts, the network's too.
    EXPECT_EQ(device->row().networkError, QStringLiteral("Нет ошибок"));
    EXPECT_EQ(device->row().ofdError, QStringLiteral("Нет ошибок"));
}

// The driver library's log goes into the test process's own temporary
// folder, never into the working directory (the source or the build tree).
TEST_F(RRElectroDeviceTest, TheLibrarysLogIsWrittenInTheTestsOwnFolder)
{
    QFuture<bool> polled = device->runServiceTasks();
    ASSERT_TRUE(waitFor(polled, 60000));
    const QString path = qEnvironmentVariable("OXDRV_LOG_PATH");
    ASSERT_FALSE(path.isEmpty()) << "the library writes oxdrv.log in " << QDir::currentPath().toStdString();
    const QFileInfo log(path);
    EXPECT_TRUE(log.isAbsolute()) << path.toStdString();
    EXPECT_TRUE(log.absoluteFilePath().startsWith(QFileInfo(QDir::tempPath()).absoluteFilePath() + QLatin1Char('/')))
        << path.toStdString();
    EXPECT_NE(log.absoluteDir(), QDir::current());
    EXPECT_TRUE(log.exists()) << "the library did not write its log where it was told: " << path.toStdString();
}

// The library states the register's clock as a UTC time ("...Z"): the device
// reads it as that moment whatever the terminal's zone, so a register whose
// clock is right is never taken for one that is hours off.
TEST(RRElectroDevice, TheRegistersClockIsReadAsTheMomentTheLibraryStates)
{
    for (const char* zone : {"Europe/Moscow", "Europe/Berlin", "America/New_York", "Asia/Kathmandu",
                             "Australia/Lord_Howe", "UTC"}) {
        SCOPED_TRACE(zone);
        const ScopedTimeZone local(zone);
        OxdrvjsonEmulator emulator{QStringLiteral(VL_OXDRVJSON_EMULATOR)};
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        RRElectro::KktDevice device(QJsonObject{{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"},
                                                {"IPPort", QString::number(emulator.port())}, {"OperatorPassword", "30"}});
        device.setWorkInterval(1);
        device.setConnectRetryDelay(1);
        int clockErrors = 0;
        QObject::connect(&device, &Kkt::IDevice::dateTimeIsError, [&clockErrors](const QDateTime&) { ++clockErrors; });
        QFuture<bool> polled = device.runServiceTasks();
        ASSERT_TRUE(waitFor(polled, 60000));
        ASSERT_TRUE(polled.result());
        ASSERT_TRUE(device.deviceDateTime().isValid());
        EXPECT_LT(qAbs(device.deviceDateTime().secsTo(QDateTime::currentDateTime())), 120)
            << qPrintable(device.deviceDateTime().toString(Qt::ISODate));
        EXPECT_EQ(clockErrors, 0);
    }
}

// The process at its thread limit: a task for which the library's thread
// cannot be made is answered at once with an error; once threads can be made
// again the register works.
TEST_F(RRElectroDeviceTest, ATaskWithoutAThreadIsAnsweredAndTheNextRuns)
{
    {
        const ThreadRefusal refusal;
        const Answer refused = run(new Kkt::XReportTask(QStringLiteral("Иванов"), QString()));
        ASSERT_NE(refused.errorCode, -100) << "the task waits for a thread";
        EXPECT_NE(refused.errorCode, 0);
        EXPECT_FALSE(refused.error.isEmpty());
    }
    ASSERT_GT(ThreadRefusal::refused(), 0) << "the library's thread was already there: run this case on its own";
    EXPECT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QStringLiteral("770000000001"))).errorCode, 0);
    const Answer report = run(new Kkt::XReportTask(QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(report.errorCode, 0) << qPrintable(text(report));
}

TEST_F(RRElectroDeviceTest, ADayOfWorkReachesTheRegisterToTheKopeck)
{
    EXPECT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QStringLiteral("770000000001"))).errorCode, 0);
    EXPECT_EQ(emulator.state(QStringLiteral("session")), QStringList{QStringLiteral("open")});

    Sale* sale = new Sale;
    sale->add(QStringLiteral("Борщ"), 35000, 2, QStringLiteral("vat20")).add(QStringLiteral("Чай"), 15050, 1, QStringLiteral("none"));
    sale->pay(0, 60000).pay(1, 25050);
    const Answer sold = run(sale);
    ASSERT_EQ(sold.errorCode, 0) << qPrintable(text(sold));
    const QJsonObject fiscal = sold.answer.object().value(QStringLiteral("fiscalParams")).toObject();
    EXPECT_EQ(fiscal.value(QStringLiteral("total")).toDouble(), 850.5);
    EXPECT_FALSE(fiscal.value(QStringLiteral("fiscalDocumentSign")).toVariant().toString().isEmpty());
    EXPECT_EQ(steps.last(), QStringLiteral("Sell"));

    EXPECT_EQ(run(new Kkt::CashInTask(12345, QStringLiteral("Иванов"), QString())).errorCode, 0);
    EXPECT_EQ(run(new Kkt::CashOutTask(2001, QStringLiteral("Иванов"), QString())).errorCode, 0);
    const Answer report = run(new Kkt::XReportTask(QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(report.errorCode, 0) << qPrintable(text(report));
    EXPECT_EQ(run(new Kkt::CloseShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    EXPECT_EQ(emulator.state(QStringLiteral("session")), QStringList{QStringLiteral("closed")});
    const QString events = emulator.state(QStringLiteral("event")).join(QLatin1Char('\n'));
    EXPECT_TRUE(events.contains(QStringLiteral("850.5")) || events.contains(QStringLiteral("85050"))) << qPrintable(events);
    EXPECT_EQ(steps, QStringList({"OpenShift", "Sell", "CashIn", "CashOut", "XReport", "CloseShift"}));
    EXPECT_TRUE(waitUntil([this] { return device->isIdle(); }, 60000));
    EXPECT_FALSE(device->isBusy());
}

// The tags of the TLV writes (FF0C) among the register's commands, by tag
// number: the value bytes.
QMap<int, QByteArray> receiptTags(const QStringList& commands)
{
    QMap<int, QByteArray> tags;
    const QRegularExpression args(QStringLiteral(" FF0C .* args=([0-9A-F]+) "));
    for (const QString& command : commands) {
        const QRegularExpressionMatch match = args.match(command);
        const QByteArray tlv = QByteArray::fromHex(match.captured(1).toLatin1());
        if (tlv.size() < 4)
            continue;
        const int tag = quint8(tlv[0]) | quint8(tlv[1]) << 8;
        tags.insert(tag, tlv.mid(4, quint8(tlv[2]) | quint8(tlv[3]) << 8));
    }
    return tags;
}

// A correction reaches the register with the base document the task names:
// the correction's type (tag 1173), the base document's number (1179) and its
// date (1178, the day at 00:00 UTC).
TEST_F(RRElectroDeviceTest, ACorrectionCarriesItsBaseDocument)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    const struct
    {
        const char* type;
        char tag1173;
        QDate date;
        const char* number;
        QByteArray kept; // the number as the register keeps it (code page 866)
    } cases[] = {
        {"self", '\x00', QDate(2024, 3, 5), "45/1", "45/1"},
        {"instruction", '\x01', QDate(2023, 12, 31), "ПР-7", "\x8F\x90-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const int before = emulator.control(QStringLiteral("commands")).size();
        Sale* correction = new Sale;
        correction->add(QStringLiteral("Борщ"), 35000, 1, QStringLiteral("vat20")).pay(0, 35000);
        correction->correction = true;
        correction->correctionType = QLatin1String(c.type);
        correction->correctionBaseNumber = QString::fromUtf8(c.number);
        correction->correctionBaseDate = QDateTime(c.date, QTime(12, 0)).toSecsSinceEpoch();
        const Answer made = run(correction);
        ASSERT_EQ(made.errorCode, 0) << qPrintable(text(made));
        const QStringList events = emulator.state(QStringLiteral("event"));
        ASSERT_FALSE(events.isEmpty());
        EXPECT_TRUE(events.last().startsWith(QStringLiteral("correction receipt"))) << qPrintable(events.last());

        const QMap<int, QByteArray> tags = receiptTags(emulator.control(QStringLiteral("commands")).mid(before));
        EXPECT_EQ(tags.value(1173).toHex().toStdString(), QByteArray(1, c.tag1173).toHex().toStdString());
        char midnight[4];
        qToLittleEndian(quint32(QDateTime(c.date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch()), midnight);
        EXPECT_EQ(tags.value(1178).toHex().toStdString(), QByteArray(midnight, 4).toHex().toStdString());
        EXPECT_EQ(tags.value(1179).toHex().toStdString(), c.kept.toHex().toStdString());
    }
}

TEST_F(RRElectroDeviceTest, ANonFiscalDocumentPrintsEveryLine)
{
    auto document = QSharedPointer<TestDocument>::create();
    document->text(QStringLiteral("Стол 12 «Летняя веранда»"), Qt::AlignCenter, true).separator();
    document->text(QStringLiteral("Борщ & хлеб <без сметаны> \"острый\""));
    const Answer printed = run(new Kkt::PrintTask(document, 512, true));
    ASSERT_EQ(printed.errorCode, 0) << qPrintable(text(printed)) << '\n'
                                    << qPrintable(emulator.control(QStringLiteral("commands")).join(QLatin1Char('\n')));
    const QString paper = emulator.control(QStringLiteral("paper")).join(QLatin1Char('\n'));
    EXPECT_TRUE(paper.contains(QStringLiteral("Стол 12 «Летняя веранда»"))) << qPrintable(paper);
    EXPECT_TRUE(paper.contains(QStringLiteral("Борщ & хлеб <без сметаны> \"острый\""))) << qPrintable(paper);

    // A symbology the library lacks fails the task with a clear text, and nothing is sent.
    auto unprintable = QSharedPointer<TestDocument>::create();
    unprintable->append(new Printing::DocBarcode("data", 55, 100, 60));
    const int before = emulator.control(QStringLiteral("commands")).size();
    const Answer refused = run(new Kkt::PrintTask(unprintable, 512, true));
    EXPECT_NE(refused.errorCode, 0);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("штрихкод"))) << qPrintable(refused.error);
    EXPECT_EQ(emulator.control(QStringLiteral("commands")).size(), before);
}

TEST_F(RRElectroDeviceTest, CharactersThatCodePage1251LacksPrintAsTheirStandIns)
{
    // The paper as the register prints it from code page 1251, which has the
    // quotation marks and dashes but no rouble sign.
    const struct
    {
        QString text;
        QString printed;
    } cases[] = {
        {QStringLiteral("Салат «Цезарь» — 350.00₽"), QStringLiteral("Салат «Цезарь» — 350.00р")},
        {QStringLiteral("„Веранда“ – 5…10 мин"), QStringLiteral("„Веранда“ – 5…10 мин")},
    };
    auto document = QSharedPointer<TestDocument>::create();
    for (const auto& c : cases)
        document->text(c.text);
    const Answer printed = run(new Kkt::PrintTask(document, 512, true));
    ASSERT_EQ(printed.errorCode, 0) << qPrintable(text(printed));
    const QStringList paper = emulator.control(QStringLiteral("paper"));
    for (const auto& c : cases)
        EXPECT_TRUE(paper.contains(c.printed)) << qPrintable(paper.join(QLatin1Char('\n')));
}

// The cases of fiscal tasks under faults.
class RRElectroFaults : public RRElectroDeviceTest
{
};

// The register refuses the close: the register's own code, nothing made. The
// connection drops or the register restarts as the close arrives, or after
// the register closed the receipt, the close's answer is spoiled every time
// it comes, or an answer is cut before the close: the receipt is in doubt
// (nothing the library got tells whether the register made it, or which
// document it is), never reported made or failed. A register that answers
// nothing at all: no connection, nothing sent (it may be sent again). The
// register never holds a receipt twice, and the next sale goes through.
TEST_F(RRElectroFaults, BrokenAnswersFailClearlyOrAreInDoubtAndTheNextSaleWorks)
{
    device->setAnswerTimeout(3000); // silence ends in 3 s, not 30
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    const int inDoubt = Kkt::IDevice::OutcomeUnknownCode;
    struct Case
    {
        const char* fault;
        int code; // the task's answer code
        int made; // receipts the register made
    };
    const Case cases[] = {{"error code=FF45 err=45", 0x45, 0},         {"close code=FF45", inDoubt, 0},
                          {"corrupt 10 code=FF45", inDoubt, 1},       {"truncate bytes=3 code=FF46", inDoubt, 0},
                          {"close-after code=FF45", inDoubt, 1},      {"mute", Kkt::AnswerCode::NotSent, 0},
                          {"reboot before-close once", inDoubt, 0}, {"reboot after-close once", inDoubt, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const int before = emulator.state(QStringLiteral("event")).filter(QStringLiteral("receipt")).size();
        ASSERT_EQ(emulator.control(QStringLiteral("fault ") + QLatin1String(c.fault)), QStringList());
        Sale* sale = new Sale;
        sale->add(QStringLiteral("Чай"), 10000, 1, QStringLiteral("vat20")).pay(0, 10000);
        const Answer answer = run(sale);
        emulator.control(QStringLiteral("clear-faults"));
        EXPECT_EQ(answer.errorCode, c.code) << qPrintable(text(answer));
        EXPECT_EQ(answer.error.isEmpty(), c.code == 0) << qPrintable(text(answer));
        if (c.code == inDoubt) {
            EXPECT_TRUE(answer.error.contains(QStringLiteral("проверьте кассу"))) << qPrintable(text(answer));
        }
        EXPECT_EQ(emulator.state(QStringLiteral("event")).filter(QStringLiteral("receipt")).size(), before + c.made);
        Sale* next = new Sale;
        next->add(QStringLiteral("Чай"), 10000, 1, QStringLiteral("vat20")).pay(0, 10000);
        const Answer sold = run(next);
        EXPECT_EQ(sold.errorCode, 0) << qPrintable(text(sold));
    }
    EXPECT_TRUE(waitUntil([this] { return device->isIdle(); }, 60000));
    EXPECT_FALSE(device->isBusy());
}

// A receipt left open on the register: by this device's sale that broke off
// where the library could not cancel it (the link cut at an item and again at
// the cancellation), by a device before this one (a run killed mid-receipt),
// or by another terminal's sale once this device has read the register's
// mode, or before this device was made where the service's question only
// tells (nothing of this terminal's is in doubt). What this terminal may have left open is cancelled before the
// register is asked for its last document, or before the next document: the
// counter stays where it stood (an open receipt is no document) and the next
// sale goes through; a cancellation the register refuses leaves the receipt
// told open (for a person to check) and is made again before the next sale.
// Another terminal's receipt is only told, never cancelled: the sale is
// refused with the register's own code.
TEST_F(RRElectroFaults, AReceiptThisTerminalLeftOpenIsCancelledBeforeTheRegisterIsAskedOrSellsAgain)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    const QJsonObject settings{{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"},
                               {"IPPort", QString::number(emulator.port())}, {"OperatorPassword", "30"}};
    const auto newDevice = [&settings] {
        auto made = std::make_unique<RRElectro::KktDevice>(settings);
        made->setWorkInterval(1);
        made->setConnectRetryDelay(1);
        made->setAnswerTimeout(3000);
        return made;
    };
    const auto runOn = [](RRElectro::KktDevice& on, Kkt::ITask* task) {
        QFuture<Answer> answer = on.addTask(QSharedPointer<Kkt::ITask>(task), false);
        EXPECT_TRUE(waitFor(answer, 60000));
        return answer.isFinished() && answer.resultCount() ? answer.result() : Answer{{}, {}, -100, QStringLiteral("no answer")};
    };
    const auto tea = [] {
        Sale* sale = new Sale;
        sale->add(QStringLiteral("Чай"), 10000, 1, QStringLiteral("vat20")).pay(0, 10000);
        return sale;
    };
    const auto sold = [this] {
        int count = 0;
        for (const CounterpartDocument& made : emulator.documents())
            count += made.type == QLatin1String("sell");
        return count;
    };
    const auto receiptOpen = [this] { return emulator.state(QStringLiteral("receipt")) != QStringList{"none"}; };
    // The sale's link is cut at its first item, and again at the library's
    // cancellation on a new connection: the receipt stays open.
    const auto leaveOpen = [&](RRElectro::KktDevice& on) {
        ASSERT_EQ(emulator.control(QStringLiteral("fault close code=FF46")), QStringList());
        ASSERT_EQ(emulator.control(QStringLiteral("fault close 2 code=88")), QStringList());
        const Answer broken = runOn(on, tea());
        emulator.control(QStringLiteral("clear-faults"));
        EXPECT_EQ(broken.errorCode, Kkt::IDevice::OutcomeUnknownCode) << qPrintable(text(broken));
        ASSERT_TRUE(receiptOpen());
    };

    enum class Left { ByThisDevice, ByADeviceBefore, ByAnotherTerminal, ByAnotherBeforeThisDevice };
    const struct
    {
        const char* name;
        Left left;
        bool askFirst; // the register is asked for its last document before the next sale
        bool cancelRefused = false; // the register refuses the first cancellation (busy)
        bool tellOnly = false;      // the service's question only tells
    } cases[] = {
        {"this device's sale, then the register asked", Left::ByThisDevice, true},
        {"this device's sale, then the next sale", Left::ByThisDevice, false},
        {"this device's sale, the cancellation refused as it is asked", Left::ByThisDevice, true, true},
        {"a run before this one, then the register asked", Left::ByADeviceBefore, true},
        {"a run before this one, then the next sale", Left::ByADeviceBefore, false},
        {"another terminal, then the register asked", Left::ByAnotherTerminal, true},
        {"another terminal, then the next sale", Left::ByAnotherTerminal, false},
        {"another terminal before this device, asked only to tell", Left::ByAnotherBeforeThisDevice, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RRElectro::KktDevice> ours;
        std::unique_ptr<RRElectro::KktDevice> other = newDevice();
        if (c.left == Left::ByADeviceBefore || c.left == Left::ByAnotherBeforeThisDevice) {
            leaveOpen(*other);
            if (c.left == Left::ByADeviceBefore)
                other.reset();
            ours = newDevice();
        } else {
            ours = newDevice();
            // Working already: it has read the register's mode.
            ASSERT_EQ(runOn(*ours, new Kkt::LastDocumentTask).errorCode, 0);
            leaveOpen(c.left == Left::ByThisDevice ? *ours : *other);
        }
        const bool ownsIt = c.left == Left::ByThisDevice || c.left == Left::ByADeviceBefore;
        const int before = sold();
        const qint64 counter = lastCounterpartDocument(emulator).number;
        if (c.askFirst) {
            if (c.cancelRefused) {
                ASSERT_EQ(emulator.control(QStringLiteral("fault busy code=88")), QStringList());
            }
            auto* question = new Kkt::LastDocumentTask;
            question->tellOnly = c.tellOnly;
            const Answer asked = runOn(*ours, question);
            ASSERT_EQ(asked.errorCode, 0) << qPrintable(text(asked));
            const auto last = Kkt::LastDocument::fromJson(asked.answer.object());
            EXPECT_EQ(last.documentNumber, counter);
            const bool stillOpen = !ownsIt || c.cancelRefused;
            EXPECT_EQ(last.openDocument, stillOpen ? 1 : 0);
            EXPECT_EQ(receiptOpen(), stillOpen);
        }
        const Answer next = runOn(*ours, tea());
        EXPECT_EQ(next.errorCode, ownsIt ? 0 : 0x4A) << qPrintable(text(next));
        EXPECT_EQ(sold(), before + (ownsIt ? 1 : 0));
        EXPECT_EQ(receiptOpen(), !ownsIt);
        if (!ownsIt) {
            // The terminal that left it open cancels it when it asks.
            ASSERT_EQ(runOn(*other, new Kkt::LastDocumentTask).errorCode, 0);
            EXPECT_FALSE(receiptOpen());
        }
        EXPECT_EQ(sold(), before + (ownsIt ? 1 : 0)) << "an open receipt became a document";
    }
}

// The device's shared mark of "a receipt of ours may be open"
// (IDevice::ownOpenDocument): since start from the device's making until the
// service's question only tells or the register's mode has been read and
// anything open cancelled; left open after a document task whose outcome is
// unknown (not after the register's own refusal), until a cancellation goes
// through. A cancellation the register refuses keeps it.
TEST_F(RRElectroFaults, TheOpenDocumentMarkIsSetAndClearedWhereAReceiptOfOursMayBeOpen)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    enum class Step { Told, Asked, AskedCancelRefused, Sold, SaleRefused, SaleLeftOpen };
    const struct
    {
        const char* name;
        QList<std::pair<Step, OwnOpenMark>> steps; // each with the mark after it
    } cases[] = {
        {"told only", {{Step::Told, {false, false}}}},
        {"asked", {{Step::Asked, {false, false}}}},
        {"sold first", {{Step::Sold, {false, false}}}},
        {"a sale refused by the register", {{Step::Asked, {false, false}}, {Step::SaleRefused, {false, false}}}},
        {"a sale left open, then sold",
         {{Step::Asked, {false, false}}, {Step::SaleLeftOpen, {false, true}}, {Step::Sold, {false, false}}}},
        {"a sale left open, its cancellation refused, then asked",
         {{Step::Told, {false, false}},
          {Step::SaleLeftOpen, {false, true}},
          {Step::AskedCancelRefused, {false, true}},
          {Step::Asked, {false, false}}}},
    };
    const auto tea = [] {
        Sale* sale = new Sale;
        sale->add(QStringLiteral("Чай"), 10000, 1, QStringLiteral("vat20")).pay(0, 10000);
        return sale;
    };
    const auto fault = [this](const char* what) {
        EXPECT_EQ(emulator.control(QStringLiteral("fault ") + QLatin1String(what)), QStringList());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        device->setAnswerTimeout(3000);
        expectOwnOpenMark(*device, {true, false});
        for (const auto& [step, mark] : c.steps) {
            SCOPED_TRACE(int(step));
            switch (step) {
            case Step::Told:
            case Step::Asked:
            case Step::AskedCancelRefused: {
                if (step == Step::AskedCancelRefused)
                    fault("busy code=88");
                auto* question = new Kkt::LastDocumentTask;
                question->tellOnly = step == Step::Told;
                EXPECT_EQ(run(question).errorCode, 0);
                break;
            }
            case Step::Sold:
                EXPECT_EQ(run(tea()).errorCode, 0);
                break;
            case Step::SaleRefused:
                fault("error code=FF45 err=45");
                EXPECT_EQ(run(tea()).errorCode, 0x45);
                break;
            case Step::SaleLeftOpen:
                // The link cut at the first item and again at the library's
                // cancellation.
                fault("close code=FF46");
                fault("close 2 code=88");
                EXPECT_EQ(run(tea()).errorCode, Kkt::IDevice::OutcomeUnknownCode);
                break;
            }
            emulator.control(QStringLiteral("clear-faults"));
            expectOwnOpenMark(*device, mark);
        }
        // Nothing of this case stays open for the next.
        auto* question = new Kkt::LastDocumentTask;
        EXPECT_EQ(run(question).errorCode, 0);
        EXPECT_EQ(emulator.state(QStringLiteral("receipt")), QStringList{"none"});
    }
}

// What a task gets of the library's answer: a fiscal document whose task
// broke off on the link is in doubt (a task that could not connect sent
// nothing), a receipt without a document number of the register's form too;
// the register's and the storage's numbers of a wrong form are left out.
TEST(RRElectroAnswerFaults, AnAnswerThatDoesNotTellWhatTheRegisterMadeIsInDoubt)
{
    const int inDoubt = Kkt::IDevice::OutcomeUnknownCode;
    struct Case
    {
        const char* type;
        RRElectroDriver::RRElectroAnswer answer;
        int code;
        QStringList kept; // the keys of "fiscalParams" passed on
    };
    const QString good = QStringLiteral(
        R"({"fiscalParams":{"fiscalDocumentNumber":7,"fiscalDocumentSign":"1234567890","fnNumber":"9999078900012345",)"
        R"("registrationNumber":"0000000001012345"}})");
    const QString garbage = QStringLiteral(
        R"({"fiscalParams":{"fiscalDocumentNumber":7,"fiscalDocumentSign":"1234567890","fnNumber":"99\u0001\u00ff",)"
        R"("registrationNumber":"00000000010123"}})");
    const QString jumped = QStringLiteral(R"({"fiscalParams":{"fiscalDocumentNumber":4294967296}})");
    const Case cases[] = {
        {"sell", {good, 0, {}}, 0, {"fiscalDocumentNumber", "fiscalDocumentSign", "fnNumber", "registrationNumber"}},
        {"sell", {garbage, 0, {}}, 0, {"fiscalDocumentNumber", "fiscalDocumentSign"}},
        // the closing's answer lost: the storage's last number, no sign
        {"sell", {R"({"fiscalParams":{"fiscalDocumentNumber":7,"fiscalDocumentSign":""}})", 0, {}}, inDoubt, {}},
        {"sell", {jumped, 0, {}}, inDoubt, {}},
        {"sell", {R"({"fiscalParams":{}})", 0, {}}, inDoubt, {}},
        {"openShift", {R"({"fiscalParams":{}})", 0, {}}, 0, {}},
        {"sell", {{}, -1, "FNCloseCheckEx is failed"}, inDoubt, {}},
        {"cashIn", {{}, -50, "operation timeout"}, inDoubt, {}},
        {"sellReturnCorrection", {{}, 32775, "system error"}, inDoubt, {}},
        {"sell", {{}, -1, "fr connection failed"}, Kkt::AnswerCode::NotSent, {}},
        {"sell", {{}, 69, "Сумма оплат меньше итога"}, 69, {}},
        {"getDeviceStatus", {{}, -1, "GetECRStatus is failed"}, -1, {}},
        {"reportX", {{}, -50, "operation timeout"}, -50, {}},
        {"sell", {{}, -9, "failed to print positions"}, inDoubt, {}}, // a misread answer, whatever its code
        {"sell", {{}, 32769, "no password found"}, 32769, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.answer.answer.toStdString() + " " + std::to_string(c.answer.errorCode));
        const RRElectroDriver::RRElectroAnswer told =
            RRElectro::KktDevice::outcomeOf(QJsonObject{{"type", c.type}}, c.answer);
        EXPECT_EQ(told.errorCode, c.code);
        if (c.code == inDoubt) {
            EXPECT_TRUE(told.error.contains(QStringLiteral("проверьте кассу"))) << told.error.toStdString();
        }
        if (c.code == 0 && !c.kept.isEmpty()) {
            QStringList keys = QJsonDocument::fromJson(told.answer.toUtf8()).object().value("fiscalParams").toObject().keys();
            QStringList expected = c.kept;
            keys.sort();
            expected.sort();
            EXPECT_EQ(keys, expected);
        }
    }
    // The receipt parser reads a number or sign of the wrong form as unknown.
    const KktFiscalResult read = RRElectroAnswereParser().parse(
        QJsonDocument::fromJson(R"({"fiscalParams":{"fiscalDocumentNumber":4294967296,"fiscalDocumentSign":"12ab"}})").object());
    EXPECT_EQ(read.documentNumber, 0);
    EXPECT_TRUE(read.documentSign.isEmpty());
    const KktFiscalResult sound = RRElectroAnswereParser().parse(
        QJsonDocument::fromJson(R"({"fiscalParams":{"fiscalDocumentNumber":12,"fiscalDocumentSign":"3141592653"}})").object());
    EXPECT_EQ(sound.documentNumber, 12);
    EXPECT_EQ(sound.documentSign, QStringLiteral("3141592653"));
}

// The register's last document as the library's queries tell it: its
// number, the storage's and the register's numbers.
TEST_F(RRElectroDeviceTest, TheLastDocumentIsTheRegistersOwn)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    Sale* sale = new Sale;
    sale->add(QStringLiteral("Чай"), 10000, 1, QStringLiteral("vat20")).pay(0, 10000);
    const Answer sold = run(sale);
    ASSERT_EQ(sold.errorCode, 0) << qPrintable(text(sold));
    const Answer asked = run(new Kkt::LastDocumentTask);
    ASSERT_EQ(asked.errorCode, 0) << qPrintable(text(asked));
    const auto last = Kkt::LastDocument::fromJson(asked.answer.object());
    EXPECT_EQ(last.documentNumber, RRElectroAnswereParser().parse(sold.answer.object()).documentNumber);
    EXPECT_EQ(last.documentNumber, lastCounterpartDocument(emulator).number);
    EXPECT_EQ(last.fnNumber, QStringLiteral("9999078900012345"));
    EXPECT_EQ(last.registerNumber, QStringLiteral("0000000001012345"));
}

TEST_F(RRElectroDeviceTest, MarkingCodeStepsAreAnnouncedAndAnEmptyAcceptanceIsAnswered)
{
    const QByteArray code = QByteArray("0104600439931256215JgXJ5.T\x1d" "91EE07\x1d" "92abc").toBase64();
    run(new Kkt::MarkingCheckTask(code, 0));
    EXPECT_EQ(steps, QStringList({"BeginMarkingCodeValidation", "DeclineMarkingCode"}));

    steps.clear();
    run(new Kkt::MarkingAcceptTask({code, {}, code}, 0));
    EXPECT_EQ(steps, QStringList({"BeginMarkingCodeValidation", "AcceptMarkingCode", "BeginMarkingCodeValidation",
                                  "AcceptMarkingCode"}));

    steps.clear();
    const Answer none = run(new Kkt::MarkingAcceptTask({QByteArray()}, 0));
    EXPECT_EQ(none.errorCode, Kkt::AnswerCode::NoCodes);
    EXPECT_FALSE(none.error.isEmpty());
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(waitUntil([this] { return device->isIdle(); }, 60000));
    EXPECT_FALSE(device->isBusy());
}

// A register that keeps its answer waiting holds no thread of the program's
// pool: with a pool of one thread, the pool's other work runs while the
// register's cash-in waits for its answer.
TEST_F(RRElectroDeviceTest, ARegisterThatKeepsItsAnswerWaitingHoldsNoPoolThread)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    ASSERT_EQ(emulator.control(QStringLiteral("fault delay code=50 ms=60000")), QStringList());
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QFuture<Answer> waiting = device->addTask(QSharedPointer<Kkt::ITask>(new Kkt::CashInTask(100, QStringLiteral("Иванов"), QString())), false);
    // The library is at the register (its connection is open) before the pool gets its work.
    EXPECT_TRUE(waitUntil([&] {
        return emulator.control(QStringLiteral("commands")).filter(QRegularExpression("^\\d+ c\\d+ 50 ")).size() > 0;
    }, 60000));
    QFuture<int> other = QtConcurrent::run([] { return 7; });
    EXPECT_TRUE(waitFor(other, 10000));
    EXPECT_FALSE(waiting.isFinished());
    emulator.control(QStringLiteral("disconnect"));
    emulator.control(QStringLiteral("clear-faults"));
    EXPECT_TRUE(waitFor(waiting, 60000));
    pool->setMaxThreadCount(threads);
    EXPECT_TRUE(waitFor(other, 60000));
}

// Two registers of the family in one process, each on its own emulator: the
// library keeps one register address for the process, yet every task reaches
// the register of its own device, whichever device configured it last.
TEST(RRElectroTwoRegisters, EachTaskReachesItsOwnRegister)
{
    OxdrvjsonEmulator first{QStringLiteral(VL_OXDRVJSON_EMULATOR)};
    OxdrvjsonEmulator second{QStringLiteral(VL_OXDRVJSON_EMULATOR)};
    ASSERT_NE(first.port(), 0);
    ASSERT_NE(second.port(), 0);
    const auto deviceOn = [](const OxdrvjsonEmulator& emulator) {
        auto device = std::make_unique<RRElectro::KktDevice>(
            QJsonObject{{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"}, {"IPPort", QString::number(emulator.port())},
                        {"OperatorPassword", "30"}});
        device->setWorkInterval(1);
        device->setConnectRetryDelay(1);
        return device;
    };
    const auto run = [](RRElectro::KktDevice& device, Kkt::ITask* task) {
        QFuture<Answer> answer = device.addTask(QSharedPointer<Kkt::ITask>(task), false);
        EXPECT_TRUE(waitFor(answer, 60000));
        return answer.isFinished() && answer.resultCount() ? answer.result().errorCode : -100;
    };
    auto a = deviceOn(first);
    auto b = deviceOn(second);
    const qint64 cashA = first.state(QStringLiteral("cash")).value(0).toLongLong();
    const qint64 cashB = second.state(QStringLiteral("cash")).value(0).toLongLong();
    EXPECT_EQ(run(*a, new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())), 0);
    EXPECT_EQ(run(*b, new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())), 0);
    EXPECT_EQ(run(*a, new Kkt::CashInTask(100, QStringLiteral("Иванов"), QString())), 0);
    EXPECT_EQ(run(*b, new Kkt::CashInTask(2000, QStringLiteral("Иванов"), QString())), 0);
    EXPECT_EQ(run(*a, new Kkt::CashInTask(30000, QStringLiteral("Иванов"), QString())), 0);
    EXPECT_EQ(first.state(QStringLiteral("session")), QStringList{QStringLiteral("open")});
    EXPECT_EQ(second.state(QStringLiteral("session")), QStringList{QStringLiteral("open")});
    EXPECT_EQ(first.state(QStringLiteral("cash")).value(0).toLongLong() - cashA, 30100);
    EXPECT_EQ(second.state(QStringLiteral("cash")).value(0).toLongLong() - cashB, 2000);
    EXPECT_TRUE(waitUntil([&] { return a->isIdle() && b->isIdle(); }, 60000));
}

TEST(RRElectroDriverLink, AnswersAreReadSoThatNothingButASuccessLooksLikeOne)
{
    struct Case
    {
        const char* text;
        int code; // the expected error code; -1: any but 0
        bool kept;
    };
    const Case cases[] = {
        {R"({"status":"completed","fiscalParams":{"total":1}})", 0, true},
        {R"({"deviceInfo":{"model":1}})", 0, true},
        {R"({"status":"failed","code":32769,"message":"no password found"})", 32769, false},
        {R"({"status":"failed","message":"code lost"})", -1, false},
        {"<html>error</html>", -1, false},
        {R"({"status":"comp)", -1, false},
        {"", -1, false},
        {"[1,2]", 0, true},
        {"null", 0, true},
        {"{\"status\":\"completed\"} trailing", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RRElectroDriver::RRElectroAnswer answer = RRElectroDriver::answerOf(QByteArray(c.text));
        if (c.code < 0)
            EXPECT_NE(answer.errorCode, 0);
        else
            EXPECT_EQ(answer.errorCode, c.code);
        EXPECT_EQ(answer.answer.isEmpty(), !c.kept);
        EXPECT_EQ(answer.error.isEmpty(), answer.errorCode == 0);
    }
}

TEST(RRElectroDriverLink, TheConnectionUriFollowsTheSettings)
{
    const auto uriOf = [](const QJsonObject& settings) { return RRElectro::KktDevice(settings).driver().uri(); };
    EXPECT_EQ(uriOf({}), QString());
    EXPECT_EQ(uriOf({{"ComFile", "/dev/ttyS3"}}), QStringLiteral("serial:///dev/ttyS3?timeout=1500&protocol=v1&baudrate=115200"));
    EXPECT_EQ(uriOf({{"ComFile", "/dev/ttyS3"}, {"IPAddress", "127.0.0.1"}}).left(9), QStringLiteral("serial://"));
    EXPECT_EQ(uriOf({{"IPAddress", "127.0.0.1"}, {"IPPort", 5555}}),
              QStringLiteral("tcp://127.0.0.1:7778?timeout=30000&plain_transfer=auto"))
        << "a port stored as a number is not read";
    EXPECT_EQ(uriOf({{"IPAddress", "127.0.0.1"}, {"IPPort", "5555"}}),
              QStringLiteral("tcp://127.0.0.1:5555?timeout=30000&plain_transfer=auto"));

    // A password that is no number keeps the register closed, the setting
    // named, instead of sending the default in its place.
    for (const QJsonValue& password : {QJsonValue(QStringLiteral("abc")), QJsonValue(-1), QJsonValue(QStringLiteral(""))}) {
        RRElectro::KktDevice device{QJsonObject{{"IPAddress", "127.0.0.1"}, {"IPPort", "5555"}, {"OperatorPassword", password}}};
        QStringList refused;
        QObject::connect(&device, &Kkt::IDevice::error, [&refused](const QString& text) { refused << text; });
        QFuture<bool> connected = device.kktConnect();
        ASSERT_TRUE(connected.isFinished());
        EXPECT_FALSE(connected.result());
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused.first(),
                  QStringLiteral("Настройка OperatorPassword не прочитана: целое число от 0 до 999999999"));
    }

    RRElectro::KktDevice unset{QJsonObject()};
    QStringList errors;
    QObject::connect(&unset, &Kkt::IDevice::error, [&errors](const QString& text) { errors << text; });
    QFuture<bool> connected = unset.kktConnect();
    ASSERT_TRUE(connected.isFinished());
    EXPECT_FALSE(connected.result());
    EXPECT_EQ(errors, QStringList{QStringLiteral("ККТ не готов, возможно не заданы настройки")});
}

} // namespace

// A register edited to a port where nothing answers, then back to its own:
// the X report runs at once, without a restart.
TEST_F(RRElectroDeviceTest, ARegisterEditedToAWrongPortAndBackWorksWithoutARestart)
{
    const QJsonObject good{{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"}, {"IPPort", QString::number(emulator.port())},
                           {"OperatorPassword", "30"}};
    QJsonObject bad = good;
    bad.insert("IPPort", QString::number(closedLoopbackPort()));
    const RegisterEditRound round = editToBadSettingsAndBack(QStringLiteral("rr_electro"), good, bad);
    EXPECT_NE(round.badCheck.errorCode, 0);
    EXPECT_EQ(round.goodCheck.errorCode, 0) << round.goodCheck.error.toStdString();
    EXPECT_TRUE(round.badDeviceWent);
}

// A check of a register at a host that never answers (one that takes the
// connection and stays silent, one that never takes it): "Отмена" answers
// the check at once, while the library's call still waits at the host (the
// library has no call that ends another in flight: that one ends by the
// library's own time-out); left alone, the check ends with that call.
// One test per kind of host and ending, so that each stays well within a
// test's time limit on a busy machine. The RR-Electro library cannot stop a
// call in flight: a check given up answers at once and the library's call
// goes on to its own time-out, long enough here that the answer surely comes
// first; left alone, a short one ends the check by itself.
class RRElectroSilentHost : public testing::TestWithParam<std::tuple<SilentHost::Kind, bool>>
{
};

TEST_P(RRElectroSilentHost, ACheckOfAHostThatNeverAnswersEnds)
{
    const auto [kind, cancel] = GetParam();
    SilentHost host(kind);
    ASSERT_NE(host.port(), 0);
    RRElectro::KktDevice checked(QJsonObject{{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"},
                                             {"IPPort", QString::number(host.port())}, {"OperatorPassword", "30"}});
    checked.setWorkInterval(1);
    checked.setConnectRetryDelay(1);
    checked.setAnswerTimeout(cancel ? 20000 : 3000);
    const QSharedPointer<Kkt::ITask> xReport =
        QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванова Анна"), QString());
    const QFuture<Answer> answer = checked.addTask(xReport, false);
    // Whether the library's call was still at the host when the answer came,
    // taken as the answer is delivered.
    bool heldAtAnswer = false;
    bool delivered = false;
    QFutureWatcher<Answer> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] {
        heldAtAnswer = !host.released();
        delivered = true;
    });
    watcher.setFuture(answer);
    ASSERT_TRUE(waitUntil([&] { return host.reached() || answer.isFinished(); }, 90000));
    ASSERT_TRUE(host.reached());
    if (cancel)
        checked.cancelConnection(xReport.data());
    // The watcher's signal itself: the future may have finished inside the cancel.
    ASSERT_TRUE(waitUntil([&] { return delivered; }, 90000));
    if (cancel) {
        EXPECT_TRUE(heldAtAnswer) << "the check waited for the library's call";
    }
    EXPECT_NE(answer.result().errorCode, 0);
    EXPECT_TRUE(waitUntil([&] { return host.released(); }, 90000));
}

INSTANTIATE_TEST_SUITE_P(HostsAndEndings, RRElectroSilentHost,
                         testing::Combine(testing::Values(SilentHost::Silent, SilentHost::NeverAccepts), testing::Bool()),
                         [](const testing::TestParamInfo<RRElectroSilentHost::ParamType>& info) {
                             return std::string(std::get<0>(info.param) == SilentHost::Silent ? "SilentHost"
                                                                                              : "HostThatNeverTakes")
                                 + (std::get<1>(info.param) ? "Cancelled" : "LeftAlone");
                         });
