// The Orbek register device through the first driver library (rvk10) against
// its protocol 5.0 register emulator on 127.0.0.1: connecting, the service
// answers filling the device information, a shift with a sale of two
// payments read back from the register to the kopeck, an X report, a refused
// receipt with the library's text, a register that is not there, and a device
// destroyed while its register is still answering.

#include "devices/kkt/answercodes.h"
#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/markingaccepttask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/makers/orbek/orbekanswereparser.h"
#include "devices/makers/orbek/orbekkkt_driver.h"
#include "devices/makers/orbek/orbekkktdevice.h"

#include "dialwatch.h"
#include "eventloop.h"
#include "lastdocumentexpect.h"
#include "refusedport.h"
#include "rvk10emulator.h"
#include "registeredit.h"
#include "silenthost.h"
#include "testdocument.h"
#include "testsale.h"
#include "threadrefusal.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using Answer = Kkt::IDevice::PromiseAnswer;

namespace {

class OrbekLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        device = makeDevice(emulator.settings());
    }

    static std::unique_ptr<Orbek::KktDevice> makeDevice(const QJsonObject& settings)
    {
        auto made = std::make_unique<Orbek::KktDevice>(settings);
        made->setWorkInterval(1);
        made->setConnectRetryDelay(1);
        return made;
    }

    Answer run(Kkt::ITask* task)
    {
        const QFuture<Answer> answer = device->addTask(QSharedPointer<Kkt::ITask>(task), false);
        EXPECT_TRUE(waitFor(answer, 90000));
        return answer.isFinished() && answer.resultCount() ? answer.result() : Answer{{}, {}, -100, "no answer"};
    }

    QJsonObject lastReceipt() { return QJsonDocument::fromJson(emulator.json(QStringLiteral("receipt"))).object(); }

    Rvk10Emulator emulator{QStringLiteral(VL_RVK10_EMULATOR)};
    std::unique_ptr<Orbek::KktDevice> device;
};

TEST_F(OrbekLibrary, ConnectsAndReadsTheRegistersInformation)
{
    const QFuture<bool> connected = device->kktConnect();
    ASSERT_TRUE(waitFor(connected, 60000));
    ASSERT_TRUE(connected.result());
    EXPECT_TRUE(device->isConnected());

    // The emulator's storage keeps no registration data, as a register not
    // registered yet: that is no failure of the reading.
    const QFuture<bool> update = device->runServiceTasks();
    ASSERT_TRUE(waitFor(update, 90000));
    EXPECT_TRUE(update.result());
    EXPECT_TRUE(device->row().registrationNumber.isEmpty());
    EXPECT_FALSE(device->row().serialNumber.isEmpty());
    EXPECT_NE(device->modelCode(), 0);
    EXPECT_EQ(device->receiptLineLengthPix(), 576);
    EXPECT_FALSE(device->shiftStateName().isEmpty());
    EXPECT_FALSE(device->row().fnNumber.isEmpty());
}

TEST_F(OrbekLibrary, AShiftWithASaleOfTwoPaymentsReachesTheRegisterToTheKopeck)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);

    auto* sale = new Sale;
    sale->add(QStringLiteral("Борщ"), 35000, 2, QStringLiteral("vat20"))
        .add(QStringLiteral("Хлеб \"Бородинский\""), 3015, 1, QStringLiteral("vat10"))
        .pay(0, 50000)
        .pay(1, 23015);
    const Answer sold = run(sale);
    ASSERT_EQ(sold.errorCode, 0) << sold.error.toStdString();
    OrbekAnswereParser parser;
    const KktFiscalResult fiscal = parser.parse(sold.answer.object());
    EXPECT_EQ(fiscal.total, 73015.0);
    EXPECT_GT(fiscal.documentNumber, 0);
    EXPECT_FALSE(fiscal.documentSign.isEmpty());

    const QJsonObject receipt = lastReceipt();
    EXPECT_EQ(receipt.value("kind").toString(), QStringLiteral("sell"));
    EXPECT_EQ(receipt.value("stage").toString(), QStringLiteral("done"));
    EXPECT_EQ(receipt.value("sum").toString(), QStringLiteral("730.15"));
    EXPECT_EQ(receipt.value("paid").toString(), QStringLiteral("730.15"));
    QStringList payments;
    for (const QJsonValue& payment : receipt.value("payments").toArray())
        payments << QString::number(payment.toObject().value("type").toInt()) + " " + payment.toObject().value("sum").toString();
    payments.sort();
    EXPECT_EQ(payments, QStringList({"0 500.00", "1 230.15"}));
    ASSERT_EQ(receipt.value("items").toArray().size(), 2);
    EXPECT_EQ(receipt.value("items").toArray().at(0).toObject().value("quantity").toString(), QStringLiteral("2"));

    const Answer report = run(new Kkt::XReportTask(QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(report.errorCode, 0) << report.error.toStdString();
    EXPECT_EQ(run(new Kkt::CloseShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
}

// The register's last document as the library's queries of the fiscal
// storage tell it: its number, fiscal sign, type, total, receipt and shift
// numbers and the storage's number, as the register keeps them; a receipt's
// positions and what it was paid otherwise than in cash, which name it.
TEST_F(OrbekLibrary, TheLastDocumentIsTheRegistersOwn)
{
    using Line = Kkt::LastDocument::Line;
    const auto check = [&](const char* what, const QList<Line>& lines, qint64 nonCash, const QString& mark = {}) {
        SCOPED_TRACE(what);
        const CounterpartDocument made = lastCounterpartDocument(emulator);
        const Answer asked = run(new Kkt::LastDocumentTask);
        ASSERT_EQ(asked.errorCode, 0) << asked.error.toStdString();
        const auto last = Kkt::LastDocument::fromJson(asked.answer.object());
        expectTheRegistersDocument(last, made);
        EXPECT_GT(last.dateTime, 0);
        EXPECT_EQ(last.fnNumber.size(), 16);
        EXPECT_EQ(last.lines, lines);
        EXPECT_EQ(last.nonCash, nonCash);
        // The sale's mark, kept unprinted with the receipt and read back by
        // its number; a receipt is read whole, so one without tells "none".
        EXPECT_EQ(last.marksRead, !lines.isEmpty());
        EXPECT_EQ(last.saleMark, mark);
    };
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    check("after the shift's opening", {}, -1);
    auto* sale = new Sale;
    sale->add(QStringLiteral("Борщ"), 35000, 2, QStringLiteral("vat20"))
        .add(QStringLiteral("Хлеб"), 5000, 1.5, QStringLiteral("vat20"))
        .pay(0, 50000)
        .pay(1, 27500);
    sale->saleMark = QStringLiteral("6f1c0a52-3a4e-4b0e-9a51-2d6c8e0b7a11");
    const Answer sold = run(sale);
    ASSERT_EQ(sold.errorCode, 0) << sold.error.toStdString();
    const QList<Line> sold2{{QStringLiteral("Борщ"), 2000, 70000}, {QStringLiteral("Хлеб"), 1500, 7500}};
    check("after a sale", sold2, 27500, QStringLiteral("6f1c0a52-3a4e-4b0e-9a51-2d6c8e0b7a11"));
    auto* unmarked = new Sale;
    unmarked->add(QStringLiteral("Борщ"), 35000, 2, QStringLiteral("vat20")).add(QStringLiteral("Хлеб"), 5000, 1.5,
                                                                                   QStringLiteral("vat20"));
    unmarked->pay(0, 50000).pay(1, 27500);
    ASSERT_EQ(run(unmarked).errorCode, 0);
    check("after a sale without a mark", sold2, 27500);
    ASSERT_EQ(run(new Kkt::CloseShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    check("after the shift's closing", {}, -1);
}

// Any document of the fiscal storage read back by its number is the
// register's own, read whole: a receipt with the sale's mark it carries (or
// none), a shift's opening without a receipt's requisites; a number the
// storage does not hold is the library's refusal, never another document.
TEST_F(OrbekLibrary, ADocumentReadByItsNumberIsTheRegistersOwn)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    const QString mark = QStringLiteral("6f1c0a52-3a4e-4b0e-9a51-2d6c8e0b7a11");
    for (const QString& saleMark : {mark, QString()}) {
        auto* sale = new Sale;
        sale->add(QStringLiteral("Борщ"), 35000, 2, QStringLiteral("vat20")).pay(0, 70000);
        sale->saleMark = saleMark;
        ASSERT_EQ(run(sale).errorCode, 0);
    }
    const QList<CounterpartDocument> made = emulator.documents();
    ASSERT_GE(made.size(), 3);
    const struct
    {
        qsizetype at; // from the end of the register's documents
        bool receipt;
        QString mark;
    } cases[] = {{3, false, {}}, {2, true, mark}, {1, true, {}}};
    for (const auto& c : cases) {
        const CounterpartDocument& document = made.at(made.size() - c.at);
        SCOPED_TRACE(document.number);
        auto* asked = new Kkt::LastDocumentTask;
        asked->number = document.number;
        const Answer read = run(asked);
        ASSERT_EQ(read.errorCode, 0) << read.error.toStdString();
        const auto told = Kkt::LastDocument::fromJson(read.answer.object());
        expectTheRegistersDocument(told, document);
        EXPECT_EQ(told.marksRead, c.receipt);
        EXPECT_EQ(told.saleMark, c.mark);
    }
    auto* beyond = new Kkt::LastDocumentTask;
    beyond->number = made.last().number + 5;
    EXPECT_NE(run(beyond).errorCode, 0);
}

// The cases of fiscal tasks under faults.
class OrbekLibraryFaults : public OrbekLibrary
{
};

// The register restarts as it closes a receipt: before it made it, or once it
// did and before it answered. The sale is the receipt the register made (the
// library reads it back from the register once it is up again), a failure
// the register states when it made none, or in doubt; never a receipt the
// register did not make, never one made twice.
TEST_F(OrbekLibraryFaults, AReceiptWhoseClosingIsNotAnsweredIsTheRegistersOrInDoubt)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    for (const char* fault : {"fault reboot after-close once", "fault reboot before-close once"}) {
        SCOPED_TRACE(fault);
        const qsizetype before = emulator.documents().size();
        ASSERT_TRUE(emulator.control(QLatin1String(fault)).startsWith(QLatin1String("OK")));
        auto* sale = new Sale;
        sale->add(QStringLiteral("Борщ"), 35000, 1, QStringLiteral("vat20")).pay(0, 35000);
        const Answer lost = run(sale);
        const QList<CounterpartDocument> after = emulator.documents();
        ASSERT_LE(after.size(), before + 1) << "the receipt was made twice";
        const bool made = after.size() == before + 1;
        EXPECT_EQ(made, QByteArray(fault).contains("after-close"));
        if (lost.errorCode == 0) {
            ASSERT_TRUE(made) << "a sale the register did not make";
            const KktFiscalResult fiscal = OrbekAnswereParser().parse(lost.answer.object());
            EXPECT_EQ(fiscal.documentNumber, after.last().number);
            EXPECT_EQ(fiscal.documentSign, after.last().sign);
            EXPECT_EQ(fiscal.total, double(after.last().total));
        } else if (made) {
            EXPECT_EQ(lost.errorCode, Kkt::IDevice::OutcomeUnknownCode) << lost.error.toStdString();
        } else {
            EXPECT_FALSE(lost.error.isEmpty());
        }
        emulator.control(QStringLiteral("clear"));
        auto* next = new Sale;
        next->add(QStringLiteral("Борщ"), 35000, 1, QStringLiteral("vat20")).pay(0, 35000);
        EXPECT_EQ(run(next).errorCode, 0);
    }
}

TEST_F(OrbekLibrary, ANonFiscalDocumentPrintsItsLines)
{
    auto document = QSharedPointer<TestDocument>::create();
    document->text(QStringLiteral("Стол 5: \"Борщ\" x2")).separator().text(QStringLiteral("Спасибо"), Qt::AlignCenter);
    const Answer printed = run(new Kkt::PrintTask(document, 576, true));
    ASSERT_EQ(printed.errorCode, 0) << printed.error.toStdString();
    QStringList lines;
    for (const QJsonValue& entry : QJsonDocument::fromJson(emulator.json(QStringLiteral("printed"))).array())
        lines << entry.toObject().value("text").toString();
    const QString paper = lines.join('\n');
    EXPECT_TRUE(paper.contains(QStringLiteral("Стол 5: \"Борщ\" x2"))) << paper.toStdString();
    EXPECT_TRUE(paper.contains(QStringLiteral("Спасибо"))) << paper.toStdString();
}

TEST_F(OrbekLibrary, CharactersThatCodePage866LacksPrintAsTheirStandIns)
{
    // The register prints in code page 866, which lacks "₽", "«", "—" and
    // "…"; the library would print those as blanks.
    const struct
    {
        QString text;
        QString printed;
    } cases[] = {
        {QStringLiteral("Салат «Цезарь» — 350.00₽"), QStringLiteral("Салат \"Цезарь\" - 350.00р")},
        {QStringLiteral("Счёт 12 „Веранда“ – 5…10 мин"), QStringLiteral("Счёт 12 \"Веранда\" - 5...10 мин")},
    };
    auto document = QSharedPointer<TestDocument>::create();
    for (const auto& c : cases)
        document->text(c.text);
    const Answer printed = run(new Kkt::PrintTask(document, 576, true));
    ASSERT_EQ(printed.errorCode, 0) << printed.error.toStdString();
    QStringList lines;
    for (const QJsonValue& entry : QJsonDocument::fromJson(emulator.json(QStringLiteral("printed"))).array())
        lines << entry.toObject().value("text").toString();
    for (const auto& c : cases)
        EXPECT_TRUE(lines.contains(c.printed)) << lines.join('\n').toStdString();
}

TEST_F(OrbekLibrary, ARefusedReceiptCarriesTheLibrarysText)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    auto* unpaid = new Sale;
    unpaid->add(QStringLiteral("Борщ"), 35000, 1, QStringLiteral("vat20"));
    const Answer refused = run(unpaid);
    EXPECT_NE(refused.errorCode, 0);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(refused.answer.isNull());

    auto* paid = new Sale;
    paid->add(QStringLiteral("Борщ"), 35000, 1, QStringLiteral("vat20")).pay(0, 35000);
    EXPECT_EQ(run(paid).errorCode, 0) << "the next receipt goes through";
}

TEST_F(OrbekLibrary, ARegisterThatIsNotThereGivesTheLibrarysReason)
{
    const RefusedPort closed;
    ASSERT_NE(closed.port(), 0);
    QJsonObject settings = emulator.settings();
    settings.insert("IPPort", int(closed.port()));
    settings.insert("AutoReconnect", false);
    std::unique_ptr<Orbek::KktDevice> absent = makeDevice(settings);
    QStringList errors;
    QObject::connect(absent.get(), &Kkt::IDevice::error, [&](const QString& text) { errors << text; });
    const QFuture<bool> connected = absent->kktConnect();
    ASSERT_TRUE(waitFor(connected, 90000));
    EXPECT_FALSE(connected.result());
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_FALSE(errors.first().isEmpty());
}

// A marking code checked by the register: validation, status polls until the
// server's answer is there, and a decline; the answer carries the check's
// result as the register reports it (accepted: the code checked and correct;
// rejected: checked, not correct). A list of codes is accepted code by code.
TEST_F(OrbekLibrary, MarkingCodesAreCheckedAcceptedAndRejectedByTheRegister)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    device->setStatusPollInterval(10);
    QStringList steps;
    QObject::connect(device.get(), &Kkt::IDevice::taskStartExecute,
                     [&](const QString&, const QString& name, const QJsonDocument&) { steps << name; });
    const QByteArray code("MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQ=");
    struct Case
    {
        const char* control;
        bool correct;
    };
    for (const Case& c : {Case{"marking result 15", true}, Case{"marking result 5", false}}) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(emulator.control(QLatin1String(c.control)).startsWith(QLatin1String("OK")));
        steps.clear();
        const Answer checked = run(new Kkt::MarkingCheckTask(code, 0));
        ASSERT_EQ(checked.errorCode, 0) << checked.error.toStdString();
        const QJsonObject result =
            checked.answer.object().value("onlineValidation").toObject().value("itemInfoCheckResult").toObject();
        EXPECT_TRUE(checked.answer.object().value("ready").toBool());
        EXPECT_TRUE(result.value("imcCheckFlag").toBool());
        EXPECT_EQ(result.value("imcCheckResult").toBool(), c.correct) << QJsonDocument(checked.answer).toJson().constData();
        ASSERT_GE(steps.size(), 3);
        EXPECT_EQ(steps.first(), QStringLiteral("BeginMarkingCodeValidation"));
        EXPECT_EQ(steps.last(), QStringLiteral("DeclineMarkingCode"));
    }

    ASSERT_TRUE(emulator.control(QStringLiteral("marking result 15")).startsWith(QLatin1String("OK")));
    steps.clear();
    const Answer accepted = run(new Kkt::MarkingAcceptTask({code}, 0));
    EXPECT_EQ(accepted.errorCode, 0) << accepted.error.toStdString();
    EXPECT_EQ(steps.last(), QStringLiteral("AcceptMarkingCode"));
}

// The device goes while the register still works on its task: the caller is
// answered, nothing is left running on a destroyed object.
TEST_F(OrbekLibrary, ADeviceDestroyedWithATaskInFlightAnswersItsCaller)
{
    ASSERT_EQ(run(new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
    ASSERT_TRUE(emulator.control(QStringLiteral("delay 2000 5")).startsWith(QLatin1String("OK")));
    bool started = false;
    QObject::connect(device.get(), &Kkt::IDevice::taskStartExecute, [&] { started = true; });
    const QFuture<Answer> answer =
        device->addTask(QSharedPointer<Kkt::ITask>(new Kkt::XReportTask(QStringLiteral("Иванов"), QString())), false);
    ASSERT_TRUE(waitUntil([&] { return started; }));
    device.reset();
    ASSERT_TRUE(waitFor(answer));
    ASSERT_EQ(answer.resultCount(), 1);
    EXPECT_NE(answer.result().errorCode, 0);
}

// The process at its thread limit: a call for which no thread can be made is
// answered at once with the driver's error and leaves the driver free; once
// threads can be made again the same driver connects and runs its tasks.
TEST(OrbekThreads, ACallWithoutAThreadIsAnsweredAndTheNextRuns)
{
    Rvk10Emulator emulator{QStringLiteral(VL_RVK10_EMULATOR)};
    ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
    OrbekKkt_Driver driver;
    ASSERT_TRUE(driver.setSettings(emulator.settings()));
    QList<bool> states;
    QObject::connect(&driver, &AbstractOrbekKktDriver::connectStateChanged, [&](bool connected) { states << connected; });
    const QString status = QStringLiteral(R"({"type": "getDeviceStatus"})");
    {
        const ThreadRefusal refusal;
        const QFuture<AbstractOrbekKktDriver::OrbekAnswer> refused = driver.execTask(status);
        ASSERT_TRUE(waitFor(refused)) << "the task waits for a thread";
        ASSERT_EQ(refused.resultCount(), 1);
        EXPECT_EQ(refused.result().errorCode, Kkt::AnswerCode::NoAnswer);
        EXPECT_FALSE(refused.result().error.isEmpty());
        driver.orbekConnect();
        ASSERT_TRUE(waitUntil([&] { return !states.isEmpty(); })) << "the connection waits for a thread";
        EXPECT_EQ(states, QList<bool>{false});
        EXPECT_FALSE(driver.isBusy());
    }
    ASSERT_GT(ThreadRefusal::refused(), 0) << "a thread of the driver was already there: run this case on its own";

    driver.orbekConnect();
    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }, 60000));
    EXPECT_TRUE(states.last());
    const QFuture<AbstractOrbekKktDriver::OrbekAnswer> answered = driver.execTask(status);
    ASSERT_TRUE(waitFor(answered, 60000));
    ASSERT_EQ(answered.resultCount(), 1);
    EXPECT_EQ(answered.result().errorCode, 0) << answered.result().error.toStdString();
}

} // namespace

// A register edited to a port where nothing answers, then back to its own:
// the X report runs at once, without a restart (the failed connection of the
// edit left its reads queued for ever, and the mended register waited for it).
TEST_F(OrbekLibrary, ARegisterEditedToAWrongPortAndBackWorksWithoutARestart)
{
    QJsonObject bad = emulator.settings();
    bad.insert("IPPort", int(closedLoopbackPort()));
    const RegisterEditRound round = editToBadSettingsAndBack(QStringLiteral("orbek"), emulator.settings(), bad);
    EXPECT_NE(round.badCheck.errorCode, 0);
    EXPECT_EQ(round.goodCheck.errorCode, 0) << round.goodCheck.error.toStdString();
    EXPECT_TRUE(round.badDeviceWent);
}

// Settings that do not give an address the driver can read never open the
// register: the open fails with the setting named, and nothing is dialled
// at all (the library would otherwise keep its own built-in address and dial
// that). A register at a readable address dials that address only.
TEST_F(OrbekLibrary, SettingsThatCannotBeReadNeverDialAnAddressOfTheirOwn)
{
    const struct
    {
        const char* name;
        QJsonObject changed;
        const char* removed;
        const char* named;
    } cases[] = {
        {"port abc", {{"IPPort", "abc"}}, nullptr, "IPPort"},
        {"port above 65535", {{"IPPort", 70000}}, nullptr, "IPPort"},
        {"address not a host", {{"IPAddress", "kassa 1"}}, nullptr, "IPAddress"},
        {"no address", {}, "IPAddress", "IPAddress"},
        {"no interface", {}, "Port", "Port"},
        {"a setting the library refuses", {{"Model", "abc"}}, nullptr, "Model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject settings = emulator.settings();
        for (auto entry = c.changed.constBegin(); entry != c.changed.constEnd(); ++entry)
            settings.insert(entry.key(), entry.value());
        if (c.removed)
            settings.remove(QLatin1String(c.removed));
        DialWatch::clear();
        std::unique_ptr<Orbek::KktDevice> refused = makeDevice(settings);
        QStringList errors;
        QObject::connect(refused.get(), &Kkt::IDevice::error, [&](const QString& text) { errors << text; });
        const QFuture<bool> connected = refused->kktConnect();
        ASSERT_TRUE(waitFor(connected, 60000));
        EXPECT_FALSE(connected.result());
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.first().contains(QLatin1String(c.named))) << errors.first().toStdString();
        const QFuture<Answer> report = refused->addTask(
            QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванова Анна"), QString()), false);
        ASSERT_TRUE(waitFor(report, 60000));
        EXPECT_NE(report.result().errorCode, 0);
        EXPECT_TRUE(DialWatch::dialled().isEmpty()) << "dialled " << DialWatch::dialled().join(' ').toStdString();
    }

    DialWatch::clear();
    const QFuture<bool> connected = device->kktConnect();
    ASSERT_TRUE(waitFor(connected, 60000));
    ASSERT_TRUE(connected.result());
    const QStringList dialled = DialWatch::dialled();
    ASSERT_FALSE(dialled.isEmpty());
    EXPECT_EQ(dialled.filter(QStringLiteral("127.0.0.1:%1").arg(emulator.port())).size(), dialled.size())
        << dialled.join(' ').toStdString();
}

namespace {

// A register over TCP at the port on 127.0.0.1, its connection attempts
// `retryDelayMs` apart.
std::unique_ptr<Kkt::IDevice> silentHostRegister(quint16 port, int retryDelayMs)
{
    auto made = std::make_unique<Orbek::KktDevice>(
        QJsonObject{{QStringLiteral("Model"), 500}, {QStringLiteral("Port"), 2},
                    {QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1")}, {QStringLiteral("IPPort"), int(port)}});
    made->setWorkInterval(1);
    made->setConnectRetryDelay(retryDelayMs);
    return made;
}

} // namespace

// A check of a register at a host that never answers (one that takes the
// connection and stays silent, one that never takes it): "Отмена" ends the
// library's open at once and lets go of the host; left alone, the check
// ends by the library's own time-outs.
TEST(OrbekSilentHost, ACheckOfAHostThatNeverAnswersEndsOnCancelAndByItself)
{
    expectSilentChecksEnd([](quint16 port) { return silentHostRegister(port, 1); });
}

// "Отмена" of a check of a register at a host that takes the connection
// and never answers, given while the library's first open has failed and
// the next is due: the check is answered at once, the register's own
// information update ends cancelled (no failure is reported for it, neither
// before the last attempt nor after the manager gave up) and no further
// connection is made.
TEST(OrbekSilentHost, ACheckGivenUpBetweenConnectionAttemptsEndsAtOnce)
{
    // The next attempt is due long after the check is given up.
    expectChecksGivenUpIn({CheckPhase::Retrying}, [](quint16 port) { return silentHostRegister(port, 600000); });
}
