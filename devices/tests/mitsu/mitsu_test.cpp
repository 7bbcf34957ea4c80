// The Mitsu driver against the register emulator on 127.0.0.1 (over TCP and
// over a pseudo terminal): the device's tasks, the receipts the register
// stores, broken answers, marking codes and the status poll; and the command
// texts, framing and answer readers on their own.
#include "devicetask.h"
#include "eventloop.h"
#include "lastdocumentexpect.h"
#include "mitsuemulator.h"
#include "refusedport.h"
#include "registeredit.h"
#include "silenthost.h"
#include "netfaultproxy.h"
#include "ownopenmark.h"
#include "testselltask.h"
#include "testdocument.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/markingaccepttask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/opencashdrawtask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/makers/mitsu/mitsuanswerparser.h"
#include "devices/makers/mitsu/mitsucomdriver.h"
#include "devices/makers/mitsu/mitsucommands.h"
#include "devices/makers/mitsu/mitsuerrortext.h"
#include "devices/makers/mitsu/mitsukktdevice.h"
#include "devices/makers/mitsu/mitsuprintdocument.h"
#include "devices/makers/mitsu/mitsutcpdriver.h"

#include <functional>
#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <ostream>

// Texts as text in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A receipt of a cook whose name holds an apostrophe.
QSharedPointer<TestSellTask> cookSale(const QList<Position>& positions, const QList<Kkt::SellPayment>& paid,
                                      const QString& type = Kkt::BaseSellTask::TYPE_FULL)
{
    auto task = sale(positions, paid, type);
    task->operatorName = QStringLiteral("Повар О'Нил");
    task->operatorVatin = QStringLiteral("7708123456");
    return task;
}

QSharedPointer<Kkt::ITask> openShift()
{
    return QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString());
}

QStringList texts(const QList<QByteArray>& commands)
{
    QStringList result;
    for (const QByteArray& command : commands)
        result << QString::fromUtf8(command);
    return result;
}

// Dish names that markup must not change.
const char* const HostileNames[] = {"Борщ \"фирменный\"", "Сыр <бри> & мёд", "Суп </TEXT></ADD><PRINT/>",
                                    "Чай 'с' ''мятой''"};

class MitsuRegister : public ::testing::TestWithParam<bool>
{
protected:
    explicit MitsuRegister(const QStringList& emulatorArgs = {}) : emulator(GetParam(), emulatorArgs) {}
    void SetUp() override { ASSERT_TRUE(emulator.isRunning()); }

    QJsonObject settings(int answerTimeoutMs = 1500)
    {
        QJsonObject result{{"time_zone", 2}, {"answer_timeout_ms", answerTimeoutMs}};
        if (GetParam()) {
            result.insert("com_file", emulator.pty());
            result.insert("baud_rate", "115200");
        } else {
            result.insert("interface", "tcp/ip");
            result.insert("ip", "127.0.0.1");
            result.insert("ip_port", QString::number(emulator.port()));
        }
        return result;
    }

    std::unique_ptr<Mitsu::KktDevice> device(int answerTimeoutMs = 1500)
    {
        auto made = std::make_unique<Mitsu::KktDevice>(settings(answerTimeoutMs));
        made->setWorkInterval(5);
        made->setConnectRetryDelay(20);
        return made;
    }

    MitsuEmulator emulator;
};

TEST_P(MitsuRegister, AShiftOfSalesReturnsCashAndPrintsReachesTheRegisterToTheKopeck)
{
    auto kkt = device();
    QStringList journal;
    QObject::connect(kkt.get(), &Kkt::IDevice::taskEndExecute,
                     [&](QString, QJsonDocument, int code, QString error) { journal << QString::number(code) + error; });

    ASSERT_EQ(run(*kkt, openShift()).errorCode, 0);
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::CashInTask>::create(50000, QStringLiteral("Иванов"), QString())).errorCode, 0);
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);

    // 2 x 123.45 at 20 %, 0.5 kg at 10 %, a 0 % drink; cash, cashless,
    // an advance payment and a credit.
    const auto sold = cookSale({{HostileNames[0], 12345, 2, 24690, "vat20"},
                            {HostileNames[1], 99999, 0.5, 50000, "vat10", 166},
                            {HostileNames[2], 5000, 1, 5000, "vat0"},
                            {HostileNames[3], 1, 3, 3, "no"}},
                           {{0, 20000}, {1, 40000}, {1, 9693}, {2, 5000}, {3, 5000}});
    const Kkt::IDevice::PromiseAnswer answer = run(*kkt, sold);
    ASSERT_EQ(answer.errorCode, 0) << answer.error.toStdString();
    const KktFiscalResult fiscal = Mitsu::AnswerParser().parse(answer.answer.object());
    EXPECT_EQ(fiscal.total, 79693.0);
    EXPECT_EQ(fiscal.receiptNumber, 1);
    EXPECT_EQ(fiscal.shiftNumber, 1);
    EXPECT_GT(fiscal.documentNumber, 1);
    EXPECT_FALSE(fiscal.documentSign.isEmpty());

    const auto returned = run(*kkt, cookSale({{"Вода", 5000, 1, 5000, "vat0"}}, {{0, 5000}}, Kkt::BaseSellTask::TYPE_RETURN));
    EXPECT_EQ(returned.errorCode, 0) << returned.error.toStdString();
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::CashOutTask>::create(10000, QStringLiteral("Иванов"), QString())).errorCode, 0);

    auto document = QSharedPointer<TestDocument>::create();
    for (const char* name : HostileNames)
        document->text(QString::fromUtf8(name));
    document->separator().text(QStringLiteral("Итого 10 ₽"), Qt::AlignCenter, true, true);
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::PrintTask>::create(document, 0, true)).errorCode, 0);
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::CloseShiftTask>::create(QStringLiteral("Иванов"), QString())).errorCode, 0);

    const QList<QJsonObject> receipts = emulator.records(QStringLiteral("receipts"));
    ASSERT_EQ(receipts.size(), 2);
    const QJsonObject stored = receipts.first();
    EXPECT_EQ(stored.value("type").toString(), QStringLiteral("sale"));
    EXPECT_EQ(stored.value("total").toInt(), 79693);
    EXPECT_EQ(stored.value("cashier").toString(), QStringLiteral("Повар О'Нил"));
    const QJsonArray positions = stored.value("positions").toArray();
    ASSERT_EQ(positions.size(), 4);
    const int sums[] = {24690, 50000, 5000, 3};
    const int taxes[] = {1, 2, 5, 6};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject position = positions[i].toObject();
        EXPECT_EQ(position.value("name").toString(), QString::fromUtf8(HostileNames[i]));
        EXPECT_EQ(position.value("sum").toInt(), sums[i]);
        EXPECT_EQ(position.value("tax").toInt(), taxes[i]);
    }
    EXPECT_EQ(positions[1].toObject().value("quantity").toString(), QStringLiteral("0.5"));
    EXPECT_EQ(positions[1].toObject().value("unit").toInt(), 11);
    EXPECT_EQ(stored.value("payments").toObject(),
              (QJsonObject{{"cash", 20000}, {"other", 49693}, {"advance", 5000}, {"credit", 5000}}));
    EXPECT_EQ(receipts.last().value("type").toString(), QStringLiteral("return"));
    EXPECT_EQ(receipts.last().value("total").toInt(), 5000);

    QStringList kinds;
    for (const QJsonObject& report : emulator.records(QStringLiteral("reports")))
        kinds << report.value("kind").toString();
    EXPECT_EQ(kinds.size(), 5) << kinds.join(',').toStdString();

    const QStringList documents = emulator.control(QStringLiteral("prints"));
    ASSERT_FALSE(documents.isEmpty());
    const QJsonArray lines = QJsonDocument::fromJson(documents.last().toUtf8()).array();
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i].toObject().value("text").toString(), QString::fromUtf8(HostileNames[i]));
    EXPECT_EQ(lines[5].toObject(), (QJsonObject{{"form", "022101"}, {"text", "Итого 10 р"}}));
    EXPECT_EQ(journal.size(), 8);
    EXPECT_EQ(journal.filter(QRegularExpression("^0$")).size(), 8) << journal.join('|').toStdString();
}

// A correction reaches the register with the base document the task names:
// the correction's type (T1173: 0 by itself, 1 by order) and the base
// document's date (T1178 inside T1174).
TEST_P(MitsuRegister, ACorrectionCarriesItsBaseDocument)
{
    auto kkt = device();
    ASSERT_EQ(run(*kkt, openShift()).errorCode, 0);
    const struct
    {
        const char* type;
        const char* code;
        QDate date;
    } cases[] = {
        {"self", "0", QDate(2024, 3, 5)},
        {"instruction", "1", QDate(2023, 12, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto correction = cookSale({{"Чай", 5000, 1, 5000, "vat0"}}, {{0, 5000}});
        correction->correction = true;
        correction->correctionType = QLatin1String(c.type);
        correction->correctionBaseDate = QDateTime(c.date, QTime(12, 0)).toSecsSinceEpoch();
        const Kkt::IDevice::PromiseAnswer made = run(*kkt, correction);
        ASSERT_EQ(made.errorCode, 0) << made.error.toStdString();
        const QList<QJsonObject> receipts = emulator.records(QStringLiteral("receipts"));
        ASSERT_FALSE(receipts.isEmpty());
        EXPECT_EQ(receipts.last().value("type").toString(), QStringLiteral("sale"));
        const QJsonObject base = receipts.last().value("correction").toObject();
        EXPECT_EQ(base.value("type").toString(), QString::fromLatin1(c.code));
        EXPECT_EQ(base.value("date").toString(), c.date.toString("yyyy-MM-dd"));
    }
}

// A text the register would refuse (over 256 characters: the whole document
// failed with 207) goes as lines of the printed width, broken at spaces, within
// a word only where no space is; texts the register takes go as they are.
TEST_P(MitsuRegister, ATextTooLongForTheRegisterPrintsAsLinesOfThePrintedWidth)
{
    auto kkt = device();
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("борщ%1").arg(i);
    const QString comment = QStringLiteral("Комментарий к заказу: ") + words.join(' ');
    const QString unbroken(300, QChar(0x0416));
    const QString limit(256, QLatin1Char('x'));
    auto document = QSharedPointer<TestDocument>::create();
    document->text(QStringLiteral(" ЗАКАЗ  \"КУХНЯ\""), Qt::AlignCenter, true, true)
        .text(comment, Qt::AlignRight)
        .text(limit)
        .text(unbroken);
    document->append(new Printing::DocTable(1, {{QString(300, QLatin1Char('-')), "1 шт", {}}}));
    document->text(QStringLiteral("Борщ"));
    const auto printed = run(*kkt, QSharedPointer<Kkt::PrintTask>::create(document, 0, true));
    ASSERT_EQ(printed.errorCode, 0) << printed.error.toStdString();

    const QStringList documents = emulator.control(QStringLiteral("prints"));
    ASSERT_EQ(documents.size(), 1);
    QList<QJsonObject> lines;
    for (const QJsonValue& line : QJsonDocument::fromJson(documents.last().toUtf8()).array())
        lines << line.toObject();
    const auto take = [&](const QString& form, const QString& separator, const QString& whole) {
        QStringList pieces;
        while (!lines.isEmpty() && pieces.join(separator).size() < whole.size()) {
            const QJsonObject line = lines.takeFirst();
            EXPECT_EQ(line.value("form").toString(), form);
            EXPECT_LE(line.value("text").toString().size(), 50) << line.value("text").toString().toStdString();
            pieces << line.value("text").toString();
        }
        EXPECT_EQ(pieces.join(separator), whole);
        return pieces;
    };
    ASSERT_GE(lines.size(), 13);
    EXPECT_EQ(lines.takeFirst(), (QJsonObject{{"form", "022101"}, {"text", " ЗАКАЗ  \"КУХНЯ\""}}));
    EXPECT_EQ(take("011102", " ", comment).size(), 6);
    EXPECT_EQ(lines.takeFirst(), (QJsonObject{{"form", "011100"}, {"text", limit}}));
    EXPECT_EQ(take("011100", "", unbroken).first(), QString(50, QChar(0x0416)));
    EXPECT_EQ(take("011100", "", QString(300, QLatin1Char('-')) + "1 шт").last(), QStringLiteral("1 шт"));
    EXPECT_EQ(lines, (QList<QJsonObject>{{{"form", "011100"}, {"text", "Борщ"}}}));
}

// Each broken answer in the middle of a receipt is an error of its own in the
// journal; the receipt left open is cancelled and the next sale goes through.
TEST_P(MitsuRegister, BrokenAnswersAreErrorsAndTheNextSaleWorks)
{
    // Faults hit the first command of their element: SET (the cashier, first
    // of the receipt), DO (the opening) or ADD (the first position).
    const QStringList faults{"error ADD 1 117", "error DO 1 121", "silence SET", "silence ADD",  "close ADD",
                             "close-after ADD", "garbage ADD",    "truncated ADD", "truncated DO", "garbage SET"};
    auto kkt = device();
    ASSERT_EQ(run(*kkt, openShift()).errorCode, 0);
    for (const QString& fault : faults) {
        SCOPED_TRACE(fault.toStdString());
        ASSERT_FALSE(emulator.control(QStringLiteral("fault ") + fault).join("").startsWith("ERR"));
        QList<std::pair<int, QString>> ends;
        QObject::connect(kkt.get(), &Kkt::IDevice::taskEndExecute,
                         [&](QString, QJsonDocument, int code, QString error) { ends.append({code, error}); });
        const auto broken = run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
        EXPECT_NE(broken.errorCode, 0);
        EXPECT_FALSE(broken.error.trimmed().isEmpty());
        ASSERT_GE(ends.size(), 1);
        EXPECT_EQ(ends.first().first, broken.errorCode);
        EXPECT_EQ(ends.first().second, broken.error);
        if (fault.startsWith(QLatin1String("error "))) {
            EXPECT_EQ(broken.error.trimmed(), Mitsu::errorText(fault.section(' ', -1).toInt()));
        }
        emulator.control(QStringLiteral("faults-clear"));
        const qsizetype before = emulator.records(QStringLiteral("receipts")).size();
        const auto next = run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
        EXPECT_EQ(next.errorCode, 0) << next.error.toStdString();
        EXPECT_EQ(Mitsu::AnswerParser().parse(next.answer.object()).total, 10000.0);
        QObject::disconnect(kkt.get(), &Kkt::IDevice::taskEndExecute, nullptr, nullptr);
        EXPECT_EQ(emulator.records(QStringLiteral("receipts")).size(), before + 1);
    }

    // A printed document cut off in its middle does not block the next one.
    auto document = QSharedPointer<TestDocument>::create();
    document->text(QStringLiteral("Стол 5")).text(QStringLiteral("Борщ"));
    ASSERT_FALSE(emulator.control(QStringLiteral("fault close ADD")).join("").startsWith("ERR"));
    EXPECT_NE(run(*kkt, QSharedPointer<Kkt::PrintTask>::create(document, 0, true)).errorCode, 0);
    emulator.control(QStringLiteral("faults-clear"));
    EXPECT_EQ(run(*kkt, QSharedPointer<Kkt::PrintTask>::create(document, 0, true)).errorCode, 0);
}

// The closing of a receipt goes unanswered, and the cancellation after it
// finds the receipt open and cancels it: nothing is made, the closing is not
// sent again, and the next sale goes through. Over a serial line the register
// read the closing before the cancellation, so the sale was never made: a
// plain failure. Over TCP every command is a connection of its own, and the
// closing may still reach the register later and close a receipt opened
// after it: the sale is in doubt.
class MitsuRegisterFaults : public MitsuRegister
{
};

TEST_P(MitsuRegisterFaults, AnUnansweredClosingWhoseReceiptIsCancelledIsInDoubtOnlyOverTcp)
{
    auto kkt = device();
    ASSERT_EQ(run(*kkt, openShift()).errorCode, 0);
    const auto closings = [this] {
        return emulator.control(QStringLiteral("commands")).filter(QStringLiteral("CHECK='CLOSE'")).size();
    };
    const qsizetype made = emulator.records(QStringLiteral("receipts")).size();
    const qsizetype closed = closings();
    ASSERT_FALSE(emulator.control(QStringLiteral("fault silence CHECK=CLOSE")).join("").startsWith("ERR"));
    const auto broken = run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
    emulator.control(QStringLiteral("faults-clear"));
    const bool serial = GetParam();
    EXPECT_EQ(broken.errorCode == Kkt::IDevice::OutcomeUnknownCode, !serial) << broken.error.toStdString();
    EXPECT_NE(broken.errorCode, 0);
    EXPECT_EQ(broken.error.contains(QStringLiteral("проверьте кассу")), !serial) << broken.error.toStdString();
    EXPECT_FALSE(kkt->ownOpenDocument().leftOpen()) << "the receipt was not cancelled";
    EXPECT_EQ(emulator.records(QStringLiteral("receipts")).size(), made);
    EXPECT_EQ(closings(), closed + 1) << "the closing was sent again";

    const auto next = run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
    EXPECT_EQ(next.errorCode, 0) << next.error.toStdString();
    EXPECT_EQ(emulator.records(QStringLiteral("receipts")).size(), made + 1);
}

// A register that streams bytes instead of answering fails the command at
// once as a broken answer (not at the answer time-out, nor with all it sent
// kept); the open receipt is cancelled and the next sale goes through.
TEST_P(MitsuRegister, AnAnswerLongerThanAnyRealOneFailsAtOnceAndTheNextSaleWorks)
{
    // An answer time-out far beyond the test's wait: only the limit ends the exchange.
    auto kkt = device(30000);
    ASSERT_EQ(run(*kkt, openShift()).errorCode, 0);
    for (const QString& fault : {QStringLiteral("flood ADD"), QStringLiteral("flood SET")}) {
        SCOPED_TRACE(fault.toStdString());
        ASSERT_FALSE(emulator.control(QStringLiteral("fault ") + fault).join("").startsWith("ERR"));
        const auto flooded = run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
        EXPECT_EQ(flooded.errorCode, 1);
        EXPECT_EQ(flooded.error.trimmed(), QStringLiteral("Касса прислала слишком длинный ответ"));
        const qsizetype before = emulator.records(QStringLiteral("receipts")).size();
        const auto next = run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}));
        EXPECT_EQ(next.errorCode, 0) << next.error.toStdString();
        EXPECT_EQ(emulator.records(QStringLiteral("receipts")).size(), before + 1);
    }
}

TEST_P(MitsuRegister, MarkingCodesAreCheckedAndAcceptedInTurn)
{
    auto kkt = device();
    const QByteArray rejected = QByteArray("010460406000590021N4N57RTCBUZTQ").toBase64();
    const QByteArray good = QByteArray("010460406000600021ABCDEFG").toBase64();
    emulator.control(QStringLiteral("reject-code ") + QString::fromLatin1(QByteArray::fromBase64(rejected).toHex()));
    QStringList steps;
    QObject::connect(kkt.get(), &Kkt::IDevice::taskStartExecute,
                     [&](QString, QString name, QJsonDocument) { steps << name; });

    const auto checked = run(*kkt, QSharedPointer<Kkt::MarkingCheckTask>::create(good, 0));
    EXPECT_EQ(checked.errorCode, 0) << checked.error.toStdString();
    EXPECT_EQ(steps, (QStringList{"BeginMarkingCodeValidation", "DeclineMarkingCode"}));

    steps.clear();
    const auto accepted = run(*kkt, QSharedPointer<Kkt::MarkingAcceptTask>::create(
                                        QList<QByteArray>{rejected, QByteArray(), good, good}, 0));
    EXPECT_EQ(accepted.errorCode, 0) << accepted.error.toStdString();
    EXPECT_EQ(steps, (QStringList{"AcceptMarkingCode", "AcceptMarkingCode", "AcceptMarkingCode"}));

    const auto none = run(*kkt, QSharedPointer<Kkt::MarkingAcceptTask>::create(QList<QByteArray>{}, 0));
    EXPECT_EQ(none.errorCode, Kkt::AnswerCode::NotSupported);
    EXPECT_FALSE(none.error.isEmpty());

    // A marked position is announced to the register before it is sold.
    ASSERT_EQ(run(*kkt, openShift()).errorCode, 0);
    const auto marked = run(*kkt, cookSale({{"Вода", 5000, 1, 5000, "vat20", 796, good.constData()}}, {{0, 5000}}));
    EXPECT_EQ(marked.errorCode, 0) << marked.error.toStdString();
    const QStringList commands = emulator.control(QStringLiteral("commands"));
    EXPECT_TRUE(commands.filter(QStringLiteral("MARK='SET' ST='1'")).size() == 1) << commands.join('\n').toStdString();
}

TEST_P(MitsuRegister, TheStatusPollFillsTheDeviceAndSetsTheTimeZone)
{
    auto kkt = device();
    int changes = 0;
    QObject::connect(kkt.get(), &Kkt::IDevice::changed, [&](bool) { ++changes; });
    const QFuture<bool> polled = kkt->runServiceTasks();
    ASSERT_TRUE(waitFor(polled));
    EXPECT_TRUE(polled.result());
    EXPECT_FALSE(kkt->row().deviceModel.isEmpty());
    EXPECT_FALSE(kkt->row().serialNumber.isEmpty());
    EXPECT_EQ(kkt->row().fnNumber, QStringLiteral("9999078900001234"));
    EXPECT_EQ(kkt->row().ffdVersion, QStringLiteral("1.2"));
    EXPECT_GT(kkt->row().fnValidityDate, 0);
    EXPECT_EQ(kkt->row().organizationName, QStringLiteral("ООО \"Велмора\""));
    EXPECT_EQ(kkt->row().taxationTypes, (QJsonArray{"osn", "usn_income"}));
    EXPECT_EQ(kkt->shiftStateName(), QStringLiteral("closed"));
    EXPECT_TRUE(kkt->deviceDateTime().isValid());
    EXPECT_GE(changes, 7);
    ASSERT_TRUE(waitUntil([&] { return emulator.control(QStringLiteral("commands")).join('\n').contains("JOB='1'"); }));
    EXPECT_TRUE(emulator.control(QStringLiteral("commands")).join('\n').contains("<SET TIMEZONE='2'/>"));

    // The device object that replaces this one (its settings saved) reaches the register as well.
    kkt.reset();
    auto replaced = device();
    EXPECT_EQ(run(*replaced, QSharedPointer<Kkt::OpenCashDrawTask>::create()).errorCode, 0);
}

// The register's last document as its queries tell it: its number (the last
// of the data operator's queue), the fiscal storage's number, whether a
// document is open, the registration number; asked with queries alone. The
// driver also asks for the document by that number, which a register of the
// documented command set refuses: its sign, shift, receipt and time are then
// unknown (never guessed); a register that answers it (the emulator's
// switch) tells them. Never its type or total, nor its positions.
static void checkLastDocumentOf(MitsuEmulator& emulator, const std::function<std::unique_ptr<Mitsu::KktDevice>()>& device,
                         bool readsDocumentByNumber)
{
    auto kkt = device();
    ASSERT_EQ(run(*kkt, openShift()).errorCode, 0);
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const CounterpartDocument made = lastCounterpartDocument(emulator);
        emulator.control(QStringLiteral("clear"));
        const auto asked = run(*kkt, QSharedPointer<Kkt::LastDocumentTask>::create());
        ASSERT_EQ(asked.errorCode, 0) << asked.error.toStdString();
        const auto last = Kkt::LastDocument::fromJson(asked.answer.object());
        EXPECT_EQ(last.documentNumber, made.number);
        if (readsDocumentByNumber) {
            EXPECT_EQ(last.fiscalSign, made.sign);
            EXPECT_EQ(last.shiftNumber, made.shift);
            EXPECT_EQ(last.receiptNumber, made.receipt);
            EXPECT_GT(last.dateTime, 0);
        } else {
            EXPECT_EQ(last.fiscalSign, QString());
            EXPECT_EQ(last.shiftNumber, -1);
            EXPECT_EQ(last.receiptNumber, -1);
            EXPECT_EQ(last.dateTime, 0);
        }
        EXPECT_EQ(last.documentType, QString());
        EXPECT_EQ(last.total, -1);
        EXPECT_TRUE(last.lines.isEmpty());
        EXPECT_EQ(last.openDocument, 0);
        EXPECT_EQ(last.fnNumber, QStringLiteral("9999078900001234"));
        EXPECT_EQ(last.registerNumber, QStringLiteral("0000000002012345"));
        for (const QString& command : emulator.control(QStringLiteral("commands")))
            EXPECT_TRUE(command.contains(QLatin1String("<GET "))) << command.toStdString();
    };
    check("after the shift's opening");
    ASSERT_EQ(run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}})).errorCode, 0);
    check("after a sale");
    ASSERT_EQ(run(*kkt, cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}, Kkt::BaseSellTask::TYPE_RETURN)).errorCode, 0);
    check("after a return");
}

TEST_P(MitsuRegister, TheLastDocumentIsTheRegistersOwn)
{
    checkLastDocumentOf(emulator, [this] { return device(); }, false);
}

// The emulator also answers what the documented command set does not: a kept
// document by its number.
class MitsuRegisterBeyondDevice : public MitsuRegister
{
protected:
    MitsuRegisterBeyondDevice() : MitsuRegister({QStringLiteral("--beyond-device-last-document")}) {}
};

TEST_P(MitsuRegisterBeyondDevice, TheLastDocumentReadByItsNumberTellsItsSignShiftAndReceipt)
{
    checkLastDocumentOf(emulator, [this] { return device(); }, true);
}

// A register edited to a port where nothing answers (or a serial device
// that is not there), then back to its own: the X report runs at once,
// without a restart.
TEST_P(MitsuRegister, ARegisterEditedToAWrongPortAndBackWorksWithoutARestart)
{
    QJsonObject bad = settings();
    if (GetParam())
        bad.insert("com_file", QStringLiteral("/dev/null/no-such-port"));
    else
        bad.insert("ip_port", QString::number(closedLoopbackPort()));
    const RegisterEditRound round = editToBadSettingsAndBack(QStringLiteral("mitsu"), settings(), bad);
    EXPECT_NE(round.badCheck.errorCode, 0);
    EXPECT_EQ(round.goodCheck.errorCode, 0) << round.goodCheck.error.toStdString();
    EXPECT_TRUE(round.badDeviceWent);
}

// The card tells whether the register answers: a register reached per
// exchange, closed by the terminal once its work is done, stays "connected"
// after its X report went through, and is not connected once it cannot be
// reached.
TEST_P(MitsuRegister, TheCardSaysConnectedAfterAnExchangeWentThroughAndNotWhenItCannotBeReached)
{
    TestKktFactory list;
    list.setUserId(1);
    QJsonObject form = settings();
    form.insert("type", "mitsu");
    form.insert("name", QStringLiteral("Касса"));
    ASSERT_TRUE(waitFor(list.upsert(form), 30000));
    ASSERT_EQ(list.count(), 1);
    Kkt::IDevice* kkt = list.deviceAt(0);
    ASSERT_TRUE(waitUntil([kkt] { return !kkt->isInfoUpdateRunning(); }, 60000));
    const int connectedRole = list.roleNames().key("isConnected");
    const auto shown = [&list, connectedRole] { return list.data(list.index(0, 0), connectedRole).toBool(); };

    EXPECT_EQ(xReportOn(kkt).errorCode, 0);
    ASSERT_TRUE(waitUntil([kkt] { return kkt->isIdle() && !kkt->isConnected(); }, 30000))
        << "the terminal closes the register's connection when its work is done";
    EXPECT_TRUE(shown());

    form.insert("uuid", kkt->uuid());
    if (GetParam())
        form.insert("com_file", QStringLiteral("/dev/null/no-such-port"));
    else
        form.insert("ip_port", QString::number(closedLoopbackPort()));
    ASSERT_TRUE(waitFor(list.upsert(form), 30000));
    Kkt::IDevice* unreachable = list.deviceAt(0);
    EXPECT_NE(xReportOn(unreachable).errorCode, 0);
    EXPECT_FALSE(shown());
}

INSTANTIATE_TEST_SUITE_P(Transports, MitsuRegister, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Serial" : "Tcp"; });
INSTANTIATE_TEST_SUITE_P(Transports, MitsuRegisterBeyondDevice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Serial" : "Tcp"; });
INSTANTIATE_TEST_SUITE_P(Transports, MitsuRegisterFaults, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Serial" : "Tcp"; });

// A register behind the fault proxy, over TCP, with a shift open.
class MitsuFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emulator.isRunning());
        ASSERT_TRUE(proxy.isRunning());
        kkt.setWorkInterval(5);
        kkt.setConnectRetryDelay(20);
        ASSERT_EQ(run(kkt, openShift()).errorCode, 0);
    }

    qsizetype receipts() { return emulator.records(QStringLiteral("receipts")).size(); }
    // How often the register was asked to close a receipt.
    qsizetype closings() { return emulator.control(QStringLiteral("commands")).filter(QStringLiteral("CHECK='CLOSE'")).size(); }
    qsizetype cancellations() { return emulator.control(QStringLiteral("commands")).filter(QStringLiteral("CHECK='CANCEL'")).size(); }
    static QSharedPointer<TestSellTask> tea() { return cookSale({{"Чай", 10000, 1, 10000, "vat20"}}, {{0, 10000}}); }

    // What a terminal killed in the middle of a sale, or another terminal
    // selling on the same register, sends it (each answered "<OK").
    void sendAsAnotherTerminal(const QList<QByteArray>& commands)
    {
        QTcpSocket other;
        other.connectToHost(QHostAddress::LocalHost, emulator.port());
        ASSERT_TRUE(other.waitForConnected(10000));
        for (const QByteArray& command : commands) {
            ASSERT_EQ(other.write(command), command.size());
            QByteArray said;
            ASSERT_TRUE(waitUntil(
                [&] {
                    other.waitForReadyRead(50);
                    said += other.readAll();
                    return said.endsWith("/>");
                },
                10000));
            ASSERT_TRUE(said.startsWith("<OK")) << command.toStdString() << " " << said.toStdString();
        }
    }

    // The terminal started again, on the register itself.
    std::unique_ptr<Mitsu::KktDevice> restarted()
    {
        auto made = std::make_unique<Mitsu::KktDevice>(
            QJsonObject{{"time_zone", 2}, {"answer_timeout_ms", 1500}, {"interface", "tcp/ip"}, {"ip", "127.0.0.1"},
                        {"ip_port", QString::number(emulator.port())}});
        made->setWorkInterval(5);
        made->setConnectRetryDelay(20);
        return made;
    }

    // One status poll of the device, its start-up batch included: the
    // register has had the batch's last command, and the device its answer
    // (the batch is a task of its own, and what its answer settles is done
    // once the device is idle again and its queued calls have run).
    void poll(Mitsu::KktDevice& device)
    {
        const qsizetype jobs = emulator.control(QStringLiteral("commands")).filter(QStringLiteral("JOB='1'")).size();
        ASSERT_TRUE(waitFor(device.runServiceTasks()));
        ASSERT_TRUE(waitUntil([&] {
            return emulator.control(QStringLiteral("commands")).filter(QStringLiteral("JOB='1'")).size() > jobs
                   && device.isIdle();
        }));
        QCoreApplication::processEvents();
    }

    static inline const QList<QByteArray> Begun{"<SET CASHIER='Ivanov' INN=''/>", "<DO CHECK='OPEN' TYPE='1' TAX='0'/>",
                                                "<DO CHECK='BEGIN'/>",
                                                "<ADD Item='1' Tax='1' Price='10000' Unit='0' Type='1'><Name>Tea</Name></ADD>",
                                                "<ADD LINE='0'/>"};

    MitsuEmulator emulator;
    NetfaultProxy proxy{emulator.port()};
    Mitsu::KktDevice kkt{QJsonObject{{"time_zone", 2}, {"answer_timeout_ms", 1500}, {"interface", "tcp/ip"},
                                     {"ip", "127.0.0.1"}, {"ip_port", QString::number(proxy.port())}}};
};

// The answer to the closing of a receipt is lost (the connection reset or
// closed in it, or stalled, so that the cancellation after it is lost too):
// the register made the receipt, but nothing it said tells so; the task is
// in doubt, and the closing is never sent again. Once the closing's answer
// came, the receipt is made and answered with its fiscal data, though the
// printing's answer is lost. A failure before the closing made nothing. The
// next sale goes through each time.
TEST_F(MitsuFaults, ALostAnswerToTheClosingIsInDoubtAndOneAfterItIsTheReceiptMade)
{
    // The bytes the register sends for one such sale: the closing's answer
    // and the printing's (a few bytes) come last.
    const qint64 before = proxy.count(QStringLiteral("down"));
    ASSERT_EQ(run(kkt, tea()).errorCode, 0);
    const qint64 answerBytes = proxy.count(QStringLiteral("down")) - before;
    ASSERT_GT(answerBytes, 40);

    struct Case
    {
        const char* fault;
        qint64 fromEnd; // on the link: bytes before the end of the sale's answers (-1: none passes);
                        // -2: the register's own fault (it restarts at the closing)
        int code;       // the task's answer
        int made;       // receipts the register made
    };
    const int inDoubt = Kkt::IDevice::OutcomeUnknownCode;
    const Case cases[] = {
        {"reset 20 once", 20, inDoubt, 1}, {"close 20 once", 20, inDoubt, 1}, {"stall 20", 20, inDoubt, 1},
        {"reset 1 once", 1, 0, 1},         {"stall 1", 1, 0, 1},              // the printing's answer
        {"reset 0 once", -1, 1, 0},        {"stall 0", -1, 1, 0},             // the cashier's
        {"reboot after-close once", -2, inDoubt, 1}, {"reboot before-close once", -2, inDoubt, 0},
    };
    for (const Case& c : cases) {
        const qint64 at = c.fromEnd < 0 ? 0 : answerBytes - c.fromEnd;
        const QString fault = QString::fromLatin1(c.fault).section(' ', 0, 0);
        const QString once = QString::fromLatin1(c.fault).endsWith(QLatin1String("once")) ? QStringLiteral(" once") : QString();
        SCOPED_TRACE(c.fromEnd == -2 ? std::string(c.fault)
                                     : QStringLiteral("%1 after %2 bytes").arg(fault).arg(at).toStdString());
        const qsizetype made = receipts();
        const qsizetype closed = closings();
        if (c.fromEnd == -2) {
            ASSERT_FALSE(emulator.control(QStringLiteral("fault ") + QLatin1String(c.fault)).join("").startsWith("ERR"));
        } else {
            ASSERT_TRUE(proxy.fault(QStringLiteral("down"), QStringLiteral("%1 %2%3").arg(fault).arg(at).arg(once)));
        }
        const auto lost = run(kkt, tea());
        ASSERT_TRUE(proxy.clear());
        emulator.control(QStringLiteral("faults-clear"));
        EXPECT_EQ(lost.errorCode, c.code) << lost.error.toStdString();
        EXPECT_EQ(receipts(), made + c.made);
        EXPECT_LE(closings(), closed + 1) << "the closing was sent again";
        if (c.code == inDoubt) {
            EXPECT_TRUE(lost.error.contains(QStringLiteral("проверьте кассу"))) << lost.error.toStdString();
        } else if (c.code == 0) {
            const KktFiscalResult fiscal = Mitsu::AnswerParser().parse(lost.answer.object());
            const QJsonObject receipt = emulator.records(QStringLiteral("receipts")).last();
            EXPECT_EQ(fiscal.documentNumber, receipt.value("document").toInt());
            EXPECT_EQ(fiscal.total, 10000.0);
        } else {
            EXPECT_FALSE(lost.error.contains(QStringLiteral("проверьте кассу"))) << lost.error.toStdString();
        }
        const auto next = run(kkt, tea());
        EXPECT_EQ(next.errorCode, 0) << next.error.toStdString();
        EXPECT_EQ(receipts(), made + c.made + 1);
    }
}

// A spoiled answer to the closing is in doubt, or, where the spoiling left
// its numbers readable, the receipt the register made: never a receipt of
// numbers the register did not give.
TEST_F(MitsuFaults, ASpoiledAnswerToTheClosingIsNeverAReceiptTheRegisterDidNotMake)
{
    NetfaultProxy framed(emulator.port(), QStringLiteral("mitsu"));
    if (!framed.isRunning())
        GTEST_SKIP() << "the fault proxy knows no replies (--framing mitsu) yet";
    Mitsu::KktDevice spoiled(QJsonObject{{"time_zone", 2}, {"answer_timeout_ms", 1500}, {"interface", "tcp/ip"},
                                         {"ip", "127.0.0.1"}, {"ip_port", QString::number(framed.port())}});
    spoiled.setWorkInterval(5);
    spoiled.setConnectRetryDelay(20);
    for (const char* fault : {"spoil-reply match CLOSE once", "lose-reply match CLOSE once", "cut-reply match CLOSE once"}) {
        SCOPED_TRACE(fault);
        const qsizetype made = receipts();
        ASSERT_TRUE(framed.fault(QStringLiteral("down"), QString::fromLatin1(fault)));
        const auto answer = run(spoiled, tea());
        EXPECT_EQ(receipts(), made + 1);
        if (answer.errorCode == 0) {
            const KktFiscalResult fiscal = Mitsu::AnswerParser().parse(answer.answer.object());
            const QJsonObject receipt = emulator.records(QStringLiteral("receipts")).last();
            EXPECT_EQ(fiscal.documentNumber, receipt.value("document").toInt());
            EXPECT_EQ(fiscal.documentSign, QString::number(receipt.value("fiscal_sign").toDouble(), 'f', 0));
            EXPECT_EQ(fiscal.total, receipt.value("total").toDouble());
        } else {
            EXPECT_EQ(answer.errorCode, Kkt::IDevice::OutcomeUnknownCode) << answer.error.toStdString();
        }
        framed.clear();
    }
}

// A terminal killed in the middle of a sale leaves the receipt open on the
// register. Asked after the restart what the register made, before anything
// else (the service asks first), the driver cancels that document and tells
// the counter where it stood and no document open:
// the sale was not made and may go once more. A register with nothing open
// is asked without a cancellation. The next sale goes through. Once its
// start-up has run, the driver only tells of a document open on the register,
// never cancels it.
TEST_F(MitsuFaults, AReceiptLeftOpenByAKillIsCancelledBeforeTheRegisterTellsWhatItMade)
{
    const QList<QByteArray> paid = Begun + QList<QByteArray>{"<DO CHECK='TOTAL'/>", "<DO CHECK='PAY' PA='10000' PB='0'/>"};
    struct Case
    {
        const char* what;
        QList<QByteArray> cutOff; // what the killed terminal had sent
        int cancellations;
    };
    const Case cases[] = {
        {"cut off among its positions", Begun, 1},
        {"cut off once paid", paid, 1},
        {"nothing left open", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype made = receipts();
        const qint64 before = lastCounterpartDocument(emulator).number;
        sendAsAnotherTerminal(c.cutOff);
        emulator.control(QStringLiteral("clear"));

        auto kkt = restarted();
        const auto asked = run(*kkt, QSharedPointer<Kkt::LastDocumentTask>::create());
        ASSERT_EQ(asked.errorCode, 0) << asked.error.toStdString();
        const auto last = Kkt::LastDocument::fromJson(asked.answer.object());
        EXPECT_EQ(last.openDocument, 0);
        EXPECT_EQ(last.documentNumber, before);
        EXPECT_EQ(receipts(), made);
        EXPECT_EQ(cancellations(), c.cancellations);

        const auto next = run(*kkt, tea());
        EXPECT_EQ(next.errorCode, 0) << next.error.toStdString();
        EXPECT_EQ(receipts(), made + 1);
    }

    // Started: its service tasks ran, the start-up batch with them.
    auto kkt = restarted();
    poll(*kkt);
    ASSERT_EQ(run(*kkt, QSharedPointer<Kkt::LastDocumentTask>::create()).errorCode, 0);
    sendAsAnotherTerminal(Begun);
    emulator.control(QStringLiteral("clear"));
    const auto asked = run(*kkt, QSharedPointer<Kkt::LastDocumentTask>::create());
    ASSERT_EQ(asked.errorCode, 0) << asked.error.toStdString();
    EXPECT_EQ(Kkt::LastDocument::fromJson(asked.answer.object()).openDocument, 1);
    EXPECT_EQ(cancellations(), 0);
}

// A register shared with another terminal: a receipt the other one has
// open is never cancelled by this terminal's status poll (however often it
// runs) nor by its question before its first sale, which only tells; the
// other terminal's sale goes on to its receipt. A receipt our own sale left
// open (the link went in the middle of it, and with it the cancellation) is
// cancelled by the next poll.
TEST_F(MitsuFaults, AReceiptOpenOnASharedRegisterIsCancelledOnlyWhereItIsOurs)
{
    const QList<QByteArray> finish{"<DO CHECK='TOTAL'/>", "<DO CHECK='PAY' PA='10000' PB='0'/>", "<DO CHECK='END'/>",
                                   "<DO CHECK='CLOSE'/>"};
    const auto openOnRegister = [this] {
        auto kkt = restarted();
        auto told = QSharedPointer<Kkt::LastDocumentTask>::create();
        told->tellOnly = true;
        const auto asked = run(*kkt, told);
        EXPECT_EQ(asked.errorCode, 0) << asked.error.toStdString();
        return Kkt::LastDocument::fromJson(asked.answer.object()).openDocument;
    };

    {
        SCOPED_TRACE("another terminal's receipt, polled twice");
        sendAsAnotherTerminal(Begun);
        const qsizetype cancelled = cancellations();
        auto kkt = restarted();
        poll(*kkt);
        poll(*kkt);
        EXPECT_EQ(cancellations(), cancelled);
        EXPECT_EQ(openOnRegister(), 1);
        const qsizetype made = receipts();
        sendAsAnotherTerminal(finish);
        EXPECT_EQ(receipts(), made + 1) << "the other terminal's receipt was lost";
    }
    {
        SCOPED_TRACE("another terminal's receipt, asked before the first sale");
        sendAsAnotherTerminal(Begun);
        const qsizetype cancelled = cancellations();
        EXPECT_EQ(openOnRegister(), 1);
        EXPECT_EQ(cancellations(), cancelled);
        const qsizetype made = receipts();
        sendAsAnotherTerminal(finish);
        EXPECT_EQ(receipts(), made + 1) << "the other terminal's receipt was lost";
    }
    {
        SCOPED_TRACE("our own receipt, left open with the link");
        // The link stops passing the terminal's bytes once the receipt is
        // open on the register: neither its positions nor its cancellation
        // reach it.
        const QSharedPointer<TestSellTask> sale = tea();
        const QList<QByteArray> commands = kkt.members().taskCommands(sale);
        qint64 opening = 0;
        for (const QByteArray& command : commands) {
            const QByteArray sent = Mitsu::IDriver::encode(command);
            opening += sent.size();
            if (sent.contains("CHECK='OPEN'"))
                break;
        }
        ASSERT_TRUE(proxy.fault(QStringLiteral("up"), QStringLiteral("stall %1").arg(opening)));
        const auto failed = run(kkt, sale);
        EXPECT_NE(failed.errorCode, 0);
        // What the stalled link still holds never reaches the register.
        proxy.control(QStringLiteral("drop"));
        ASSERT_TRUE(proxy.clear());
        ASSERT_EQ(openOnRegister(), 1) << "the receipt did not stay open";
        const qsizetype cancelled = cancellations();
        const qsizetype made = receipts();
        poll(kkt);
        EXPECT_EQ(cancellations(), cancelled + 1);
        EXPECT_EQ(openOnRegister(), 0);
        const auto next = run(kkt, tea());
        EXPECT_EQ(next.errorCode, 0) << next.error.toStdString();
        EXPECT_EQ(receipts(), made + 1);
    }
}

// The device's shared mark of "a document of ours may be open"
// (IDevice::ownOpenDocument): since start until the device has asked the
// register (a question that only tells too) or begun a receipt of its own,
// not by its status polls; left open once a sale failed and its cancellation
// did not reach the register, until the next question or start-up batch has
// cancelled it.
TEST_F(MitsuFaults, TheOpenDocumentMarkIsSetAndClearedWhereADocumentOfOursMayBeOpen)
{
    enum class Step { Polled, Told, Asked, Sold, SaleLeftOpen };
    const struct
    {
        const char* name;
        QList<std::pair<Step, OwnOpenMark>> steps; // each with the mark after it
    } cases[] = {
        {"polled, then told only", {{Step::Polled, {true, false}}, {Step::Told, {false, false}}}},
        {"asked", {{Step::Asked, {false, false}}}},
        {"sold first", {{Step::Sold, {false, false}}}},
        {"a sale left open, then polled",
         {{Step::SaleLeftOpen, {false, true}}, {Step::Polled, {false, false}}, {Step::Sold, {false, false}}}},
        {"a sale left open, then asked", {{Step::SaleLeftOpen, {false, true}}, {Step::Asked, {false, false}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A device started on the register behind the proxy.
        Mitsu::KktDevice device(QJsonObject{{"time_zone", 2}, {"answer_timeout_ms", 1500}, {"interface", "tcp/ip"},
                                            {"ip", "127.0.0.1"}, {"ip_port", QString::number(proxy.port())}});
        device.setWorkInterval(5);
        device.setConnectRetryDelay(20);
        expectOwnOpenMark(device, {true, false});
        for (const auto& [step, mark] : c.steps) {
            SCOPED_TRACE(int(step));
            switch (step) {
            case Step::Polled:
                poll(device);
                break;
            case Step::Told:
            case Step::Asked: {
                auto question = QSharedPointer<Kkt::LastDocumentTask>::create();
                question->tellOnly = step == Step::Told;
                EXPECT_EQ(run(device, question).errorCode, 0);
                break;
            }
            case Step::Sold:
                EXPECT_EQ(run(device, tea()).errorCode, 0);
                break;
            case Step::SaleLeftOpen: {
                // The link stops passing the terminal's bytes once the
                // receipt is open: neither its positions nor its
                // cancellation reach the register.
                const QSharedPointer<TestSellTask> sale = tea();
                qint64 opening = 0;
                for (const QByteArray& command : device.members().taskCommands(sale)) {
                    const QByteArray sent = Mitsu::IDriver::encode(command);
                    opening += sent.size();
                    if (sent.contains("CHECK='OPEN'"))
                        break;
                }
                ASSERT_TRUE(proxy.fault(QStringLiteral("up"), QStringLiteral("stall %1").arg(opening)));
                EXPECT_NE(run(device, sale).errorCode, 0);
                proxy.control(QStringLiteral("drop"));
                ASSERT_TRUE(proxy.clear());
                break;
            }
            }
            expectOwnOpenMark(device, mark);
        }
        // Nothing of this case stays open for the next.
        EXPECT_EQ(run(device, QSharedPointer<Kkt::LastDocumentTask>::create()).errorCode, 0);
        auto told = QSharedPointer<Kkt::LastDocumentTask>::create();
        told->tellOnly = true;
        EXPECT_EQ(Kkt::LastDocument::fromJson(run(device, told).answer.object()).openDocument, 0);
    }
}

// ---- without a register

TEST(MitsuLink, AnUnreachableOrUnsetRegisterFailsWithAClearError)
{
    const RefusedPort closed;
    const quint16 port = closed.port();
    ASSERT_NE(port, 0);
    Mitsu::KktDevice unreachable(QJsonObject{{"interface", "tcp/ip"}, {"ip", "127.0.0.1"}, {"ip_port", QString::number(port)}});
    unreachable.setWorkInterval(5);
    unreachable.setConnectRetryDelay(20);
    const auto failed = run(unreachable, openShift());
    EXPECT_NE(failed.errorCode, 0);

    // No port, or one no TCP connection has (never cut to 16 bits, which
    // would dial another port): refused at once, the second naming the setting.
    struct Case
    {
        QJsonValue port;
        const char* says;
    };
    for (const Case& c : {Case{QJsonValue::Undefined, "ККТ не готов, возможно не заданы настройки"},
                          Case{"70000", "ip_port"}, Case{"65536", "ip_port"}, Case{"-1", "ip_port"},
                          Case{70000, "ip_port"}}) {
        SCOPED_TRACE(c.port.toVariant().toString().toStdString());
        QJsonObject settings{{"interface", "tcp/ip"}, {"ip", "127.0.0.1"}};
        if (!c.port.isUndefined())
            settings.insert("ip_port", c.port);
        else
            settings.remove("ip");
        Mitsu::KktDevice unset(settings);
        QStringList errors;
        QObject::connect(&unset, &Kkt::IDevice::error, [&](QString text) { errors << text; });
        const QFuture<bool> connected = unset.kktConnect();
        ASSERT_TRUE(connected.isFinished());
        EXPECT_FALSE(connected.result());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(QString::fromUtf8(c.says))) << errors.first().toStdString();
    }
}

// A command whose connection is never made (refused, or never taken by the
// host) was never written, and its failure says so: the register cannot have
// got it. One whose connection the host took was written.
TEST(MitsuLink, ACommandWhoseConnectionWasNeverMadeWasNeverWritten)
{
    const RefusedPort refused;
    SilentHost neverTaken(SilentHost::NeverAccepts);
    SilentHost silent(SilentHost::Silent);
    const struct
    {
        const char* name;
        quint16 port;
        bool unsent;
    } cases[] = {{"refused", refused.port(), true},
                 {"never taken", neverTaken.port(), true},
                 {"taken, never answered", silent.port(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.port, 0);
        Mitsu::TcpDriver link(QStringLiteral("127.0.0.1"), c.port);
        // The host that takes the command never answers: given up soon.
        link.setAnswerTimeout(c.unsent ? 60000 : 300);
        const QFuture<Mitsu::IDriver::MitsuAnswer> answer = link.sendCommand("<GET DATE='' TIME=''/>");
        ASSERT_TRUE(waitFor(answer, 30000));
        EXPECT_NE(answer.result().errorCode, 0);
        EXPECT_EQ(answer.result().unsent, c.unsent) << answer.result().error.toStdString();
    }
}

TEST(MitsuLink, CommandsTravelInChunksAndFrames)
{
    struct Case
    {
        int size;
        QList<int> chunks;
    };
    for (const Case& c : {Case{535, {535}}, Case{536, {536, 1}}, Case{1071, {536, 536, 1}}}) {
        QList<int> sizes;
        for (const QByteArray& chunk : Mitsu::TcpDriver::chunks(QByteArray(c.size, 'a')))
            sizes << int(chunk.size());
        EXPECT_EQ(sizes, c.chunks) << c.size;
    }
    const QByteArray frame = Mitsu::ComDriver::frame("  <GET DEV=\"?\" />\n");
    ASSERT_EQ(frame.size(), 20);
    EXPECT_EQ(frame.left(3), QByteArray("\x02\x0f\x00", 3));
    EXPECT_EQ(frame.mid(3, 15), QByteArray("<GET DEV='?' />"));
    char check = 0;
    for (int i = 0; i < 19; ++i)
        check = char(check ^ frame.at(i));
    EXPECT_EQ(frame.at(18), '\x03');
    EXPECT_EQ(frame.at(19), check);
    EXPECT_TRUE(Mitsu::ComDriver::frame(QByteArray(2041, 'a')).isEmpty());
    EXPECT_EQ(Mitsu::IDriver::encode("<ADD><Name>Щи \"да\"</Name></ADD>"),
              QByteArray("<ADD><Name>\xd9\xe8 'да'</Name></ADD>").replace("да", "\xe4\xe0"));
}

TEST(MitsuLink, SerialAnswersAreTakenWhenTheirFrameIsWhole)
{
    const QByteArray frame = Mitsu::ComDriver::frame("<OK DEV='M'/>");
    QByteArray badCheck = frame;
    badCheck.back() = char(badCheck.back() ^ 0x01);
    const QByteArray unframed("<OK DEV='X'/>\x03\x00", 15);
    const QByteArray errorWithBadCheck = [] {
        QByteArray bytes = Mitsu::ComDriver::frame("<ERROR No='5'/>");
        bytes.back() = char(bytes.back() ^ 0x01);
        return bytes;
    }();
    struct Case
    {
        QList<QByteArray> pieces; // as the port delivers them
        QByteArray taken;         // what readAll hands over once whole
        int code;                 // the answer it makes
    };
    const Case cases[] = {
        {{frame.left(frame.size() - 1), frame.right(1)}, "<OK DEV='M'/>", 0}, // waits after the ETX for the check byte
        {{"\x05noise" + frame.left(4), frame.mid(4)}, "<OK DEV='M'/>", 0},    // bytes before the STX are dropped
        // Broken frames and bytes that make no frame read as no answer,
        // whatever text they hold.
        {{badCheck}, badCheck, 1},
        {{"garbage\x03", "!"}, "garbage\x03!", 1}, // an ETX and a byte, but no frame
        {{unframed}, unframed, 1},
        {{errorWithBadCheck}, errorWithBadCheck, 1},
    };
    const QString unreadable = Mitsu::IDriver::classify("?").error;
    for (const Case& c : cases) {
        Mitsu::ComDriver driver(QString(), 0);
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(driver.bytesAvailable(), 0) << i;
            driver._newReadData(c.pieces.at(i));
        }
        EXPECT_GT(driver.bytesAvailable(), 0);
        const QByteArray taken = driver.readAll();
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(driver.bytesAvailable(), 0);
        const Mitsu::IDriver::MitsuAnswer answer = driver.classifyReceived(taken);
        EXPECT_EQ(answer.errorCode, c.code) << taken.toHex().constData();
        EXPECT_EQ(answer.error, c.code ? unreadable : QString()) << taken.toHex().constData();
    }

    // A link that streams bytes making no frame (noise, or a start byte whose
    // length is out of range) is kept no further than the answer limit; what
    // was kept is handed over as it came, so that it reads as a broken answer.
    const QByteArray noise(4096, '#');
    for (const QByteArray& start : {QByteArray(), QByteArray("\x02\xff\xff", 3)}) {
        Mitsu::ComDriver driver(QString(), 0);
        driver._newReadData(start);
        qsizetype sent = start.size();
        while (driver.bytesAvailable() == 0 && sent < 4 * Mitsu::IDriver::MaxAnswerSize) {
            driver._newReadData(noise);
            sent += noise.size();
        }
        for (int i = 0; i < 16; ++i)
            driver._newReadData(noise);
        const QByteArray taken = driver.readAll();
        EXPECT_GT(taken.size(), Mitsu::IDriver::MaxAnswerSize) << start.toHex().constData();
        EXPECT_LE(taken.size(), Mitsu::IDriver::MaxAnswerSize + 1) << start.toHex().constData();
        EXPECT_EQ(driver.bytesAvailable(), 0);
    }
}

// A TCP answer may arrive in pieces; it is taken once its one element has
// closed, not at the first ">" of a piece.
TEST(MitsuLink, ATcpAnswerIsWholeOnceItsElementHasClosed)
{
    struct Case
    {
        const char* bytes;
        bool whole;
    };
    const Case cases[] = {
        {"<OK DEV='M'/>", true},
        {"<OK DEV='M'/>\r\n", true},
        {"<ERROR No='5'/>", true},
        {"<OK T1037='1' T1062='0,1'>", false},
        {"<OK T1037='1'><T1048>Org</T1048>", false},
        {"<OK T1037='1'><T1048>Org</T1048><T1009>Addr</T1009></OK>", true},
        {"<OK NAME='a>b'/>", true},
        {"<OK NAME='a>b'>", false},
        {"<OK NAME=''Рога'' T='1'><T1048>x</T1048></OK>", true},
        {"<OK DEV='M'", false},
        {"garbage>", true}, // no markup: taken, and read as no answer
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mitsu::TcpDriver::isWholeElement(c.bytes), c.whole) << c.bytes;
}

TEST(MitsuLink, AnswersAreClassified)
{
    struct Case
    {
        QByteArray bytes;
        int code;
        QString error;
    };
    const QString unreadable = Mitsu::IDriver::classify("?").error;
    const Case cases[] = {
        {"<OK CHECK='1'/>", 0, {}},
        {" <OK/>", 1, unreadable},
        {"<ERROR No='23'/>", 23, "error"},
        {"<ERROR No=\"5\"/>", 5, "error"},
        {"<ERROR/>", 1, "error"},
        // An error answer whose number is unreadable or 0 is still an error.
        {"<ERROR No='x'/>", 1, "error"},
        {"<ERROR No='0'/>", 1, "error"},
        {"<ERROR No=''/>", 1, "error"},
        {"<ERROR No='99999999999'/>", 1, "error"},
        {"\x01\x02garbage", 1, unreadable},
    };
    for (const Case& c : cases) {
        const Mitsu::IDriver::MitsuAnswer answer = Mitsu::IDriver::classify(c.bytes);
        EXPECT_EQ(answer.errorCode, c.code) << c.bytes.constData();
        EXPECT_EQ(answer.error, c.error) << c.bytes.constData();
    }
    EXPECT_FALSE(unreadable.isEmpty());
    EXPECT_EQ(Mitsu::IDriver::classify("<ERROR No='1' T=''a''/>").answer, QStringLiteral("<ERROR No='1' T='a'/>"));
}

// ---- command texts

TEST(MitsuCommands, ReceiptsBecomeTheirCommandLists)
{
    const Mitsu::KktDeviceMembers members;
    auto empty = cookSale({}, {});
    empty->taxation.clear();
    EXPECT_EQ(texts(members.receiptCommands(*empty)),
              (QStringList{"<SET CASHIER=\"Повар О&apos;Нил\" INN=\"7708123456\"/>", "<DO CHECK=\"OPEN\" TYPE=\"1\" TAX=\"\"/>",
                           "<DO CHECK='BEGIN'/>", "<DO CHECK='TOTAL'/>", "<DO CHECK=\"PAY\" PA=\"0\" PB=\"0\"/>",
                           "<DO CHECK='END'/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"}));

    auto correction = cookSale({}, {}, Kkt::BaseSellTask::TYPE_RETURN);
    correction->correction = true;
    const QStringList corrected = texts(members.receiptCommands(*correction));
    EXPECT_EQ(corrected.size(), 5);
    EXPECT_EQ(corrected[1], QStringLiteral("<DO CHECK=\"CORR\" TYPE=\"2\" TAX=\"0\"><T1173>0</T1173><T1174><T1178>%1</T1178></T1174></DO>")
                                .arg(QDate::currentDate().toString("yyyy-MM-dd")));

    const QByteArray code = QByteArray("\x01\xab").toBase64();
    auto bought = cookSale({{"Мука", 4500, 1234567, 4500, "vat22", 42, code.constData()}}, {{0, 100}, {1, 200}},
                       Kkt::BaseSellTask::TYPE_BUY);
    bought->clientPhone = QStringLiteral("+7 (900) 123-45-67");
    bought->clientEmail = QStringLiteral("a@b.c");
    auto* attribute = new Kkt::SellTaskAttribute;
    attribute->value = QStringLiteral("1234567890");
    bought->items.prepend(attribute);
    EXPECT_EQ(texts(members.receiptCommands(*bought)),
              (QStringList{"<SET CASHIER=\"Повар О&apos;Нил\" INN=\"7708123456\"/>",
                           "<DO CHECK=\"OPEN\" TYPE=\"3\" TAX=\"0\"/>", "<DO CHECK='BEGIN'/>",
                           "<ADD DATA=\"\"><T1008>+79001234567</T1008></ADD>",
                           "<ADD DATA=\"\"><T1192>1234567890</T1192></ADD>", "<ADD LINE='0'/>",
                           "<DO MARK=\"SET\" ST=\"255\"><KM>01ab</KM></DO>",
                           "<ADD Item=\"1.23457e+06\" Tax=\"11\" Price=\"4500\" Unit=\"\" Type=\"1\"><Name>Мука</Name></ADD>",
                           "<ADD LINE='0'/>", "<DO CHECK='TOTAL'/>", "<DO CHECK=\"PAY\" PA=\"100\" PB=\"200\"/>",
                           "<DO CHECK='END'/>", "<DO CHECK='CLOSE'/>", "<PRINT/>", "<Do MARK='CLEAR'/>"}));

    struct Quantity
    {
        double value;
        const char* text;
    };
    for (const Quantity& q : {Quantity{1, "1"}, Quantity{0.5, "0.5"}, Quantity{2.5, "2.5"}, Quantity{1234567, "1.23457e+06"}})
        EXPECT_EQ(Mitsu::quantityText(q.value), QString::fromLatin1(q.text));
}

// A line whose sum is no multiple of its quantity reaches the register as the
// positions whose sums (the register's own, to the kopeck) make it: whole
// units at the lower price and the rest a kopeck dearer, or a fractional
// quantity at the unit price whose sum is the line's. A payment of a kind the
// register has no slot for goes as cashless.
TEST(MitsuCommands, EachLineReachesTheRegisterAsItsSumToTheKopeck)
{
    struct Case
    {
        const char* what;
        int price;
        double quantity;
        int amount;
        QStringList parts; // quantity @ unit price of each ADD
    };
    const Case cases[] = {
        {"exact", 12345, 2, 24690, {"2@12345"}},
        {"three for 370.30", 12343, 3, 37030, {"2@12343", "1@12344"}},
        {"five for 10.03", 200, 5, 1003, {"2@200", "3@201"}},
        {"four for 4.04, a whole multiple", 100, 4, 404, {"4@101"}},
        {"one piece at its sum", 100, 1, 150, {"1@150"}},
        {"0.5 kg for 0.51", 100, 0.5, 51, {"0.5@102"}},
        {"1.2 kg for 1.21, never as one unit", 100, 1.2, 121, {"1.2@101"}},
        {"0.333 kg for 1.00 as it stands", 300, 0.333, 100, {"0.333@300"}},
        {"a line of no sum as it stands", 100, 2, 0, {"2@100"}},
    };
    const Mitsu::KktDeviceMembers members;
    const QRegularExpression add(QStringLiteral("^<ADD Item=\"([^\"]*)\" Tax=\"[^\"]*\" Price=\"([^\"]*)\""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto task = cookSale({{"Суп", c.price, c.quantity, c.amount, "vat20"}}, {{0, 100}, {7, 200}});
        QStringList parts;
        QString pay;
        for (const QString& command : texts(members.receiptCommands(*task))) {
            const QRegularExpressionMatch match = add.match(command);
            if (match.hasMatch())
                parts << match.captured(1) + QLatin1Char('@') + match.captured(2);
            if (command.startsWith(QLatin1String("<DO CHECK=\"PAY\"")))
                pay = command;
        }
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(pay, QStringLiteral("<DO CHECK=\"PAY\" PA=\"100\" PB=\"200\"/>"));
    }
}

TEST(MitsuCommands, TasksOfEveryKindBecomeTheirCommands)
{
    const Mitsu::KktDeviceMembers members;
    struct Case
    {
        QSharedPointer<Kkt::ITask> task;
        QStringList commands;
    };
    const Case cases[] = {
        {QSharedPointer<Kkt::CashInTask>::create(12345, "X", ""),
         {"<DO CHECK='TXT'/>", "<Add CASH=\"+12345\"/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"}},
        {QSharedPointer<Kkt::CashOutTask>::create(500, "X", ""),
         {"<DO CHECK='TXT'/>", "<Add CASH=\"-500\"/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"}},
        {QSharedPointer<Kkt::CloseShiftTask>::create("Петров", "12"),
         {"<SET CASHIER=\"Петров\" INN=\"12\"/>", "<Do SHIFT=\"CLOSE\"/>", "<PRINT/>"}},
        {QSharedPointer<Kkt::XReportTask>::create("", ""), {"<MAKE REPORT='X'/>", "<PRINT/>"}},
        {QSharedPointer<Kkt::MarkingCheckTask>::create(QByteArray("AQI="), 9),
         {"<DO MARK=\"TRY\"><KM>0102</KM></DO>", "<DO MARK=\"GET\" ITEM=\"1\"><KM>0102</KM></DO>",
          "<DO MARK=\"REQ\" ITEM=\"1\" ST=\"0\"/>"}},
        {QSharedPointer<Kkt::CustomTask>::create("", QJsonObject{{"xml", "<GET DEV='?' />"}}), {"<GET DEV='?' />"}},
        {QSharedPointer<Kkt::CustomTask>::create("", QJsonObject{}), {""}},
        {QSharedPointer<Kkt::CustomTask>::create("", QJsonObject{{"batch", QJsonArray{QJsonObject{{"xml", "<A/>"}}, 5,
                                                                                      QJsonObject{{"xml", "<B/>"}}}}}),
         {"<A/>", "", "<B/>"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(members.taskCommands(c.task)), c.commands) << c.task->name().toStdString();
    EXPECT_EQ(texts(members.markingCheckCommands("AQI=", 6, true)).last(), QStringLiteral("<DO Mark='SAVE'/>"));
}

TEST(MitsuCommands, PrintedDocumentsBecomeNonFiscalDocuments)
{
    auto document = QSharedPointer<TestDocument>::create();
    document->text("a <b> & \"c\" </TEXT>").separator().text("10 ₽", Qt::AlignCenter, true, false);
    document->append(new Printing::DocTable(1, {{"abc", "123456", {{"de", "7", {}}}}, {"", "", {}}}));
    document->append(new Printing::DocTable(0, {{"left", "right", {}}}));
    document->append(new Printing::DocBarcode("123", 6, 0, 300));
    document->append(new Printing::DocBarcode("456", 12, 0, 0));
    document->append(new Printing::DocQrCode("http://x/?a=1&b=2", 0, 0, Qt::AlignCenter));
    const QStringList asText = texts(Mitsu::PrintDocument::commands(Kkt::PrintTask(document, 0, true)));
    EXPECT_EQ(asText,
              (QStringList{"<DO CHECK='TXT'/>",
                           "<ADD FORM=\"011100\"><TEXT>a &lt;b&gt; &amp; &quot;c&quot; &lt;/TEXT&gt;</TEXT></ADD>",
                           "<ADD LINE='3'/>", "<ADD FORM=\"021101\"><TEXT>10 р</TEXT></ADD>",
                           "<ADD FORM=\"011100\"><TEXT>abc" + QString(41, ' ') + "123456</TEXT></ADD>",
                           "<ADD FORM=\"011100\"><TEXT>  de" + QString(45, ' ') + "7</TEXT></ADD>",
                           "<ADD FORM=\"011100\"><TEXT></TEXT></ADD>",
                           "<ADD FORM=\"011100\"><TEXT>left</TEXT></ADD>",
                           "<ADD FORM=\"011102\"><TEXT>right</TEXT></ADD>",
                           "<ADD BAR=\"8\" X=\"2\" Y=\"255\"><VAL>123</VAL></ADD>",
                           "<ADD BAR=\"8\" X=\"2\" Y=\"60\"><VAL>456</VAL></ADD>",
                           "<ADD BAR=\"9\" X=\"2\" Y=\"13\" ALIGN=\"1\"><VAL>http://x/?a=1&amp;b=2</VAL></ADD>",
                           "<DO CHECK='CLOSE'/>", "<PRINT/>"}));
    // A printer entry set to print pictures gets the same lines: the register
    // takes no picture, and an empty document would be answered as printed.
    EXPECT_EQ(texts(Mitsu::PrintDocument::commands(Kkt::PrintTask(document, 384, false))), asText);
    EXPECT_EQ(texts(Mitsu::PrintDocument::commands(Kkt::PrintTask({}, 384, false))),
              (QStringList{"<DO CHECK='TXT'/>", "<DO CHECK='CLOSE'/>", "<PRINT/>"}));

    // The register's limit counts characters; a line is never broken inside one.
    const QString pizza = QStringLiteral("🍕");
    const QString atLimit = QString(255, 'x') + pizza;
    const QString beyond = QString(49, 'x') + pizza + QString(250, 'x');
    const auto printed = QSharedPointer<TestDocument>::create();
    printed->text(atLimit).text(beyond);
    const QStringList commands = texts(Mitsu::PrintDocument::commands(Kkt::PrintTask(printed, 0, true)));
    ASSERT_EQ(commands.size(), 11);
    EXPECT_EQ(commands[1], "<ADD FORM=\"011100\"><TEXT>" + atLimit + "</TEXT></ADD>");
    EXPECT_EQ(commands[2], "<ADD FORM=\"011100\"><TEXT>" + QString(49, 'x') + "</TEXT></ADD>");
    EXPECT_EQ(commands[3], "<ADD FORM=\"011100\"><TEXT>" + pizza + QString(48, 'x') + "</TEXT></ADD>");
}

TEST(MitsuAnswers, ReadersErrorTextsAndTheReceiptParser)
{
    EXPECT_TRUE(Mitsu::attributeValue("No", "<ERROR/>").isNull());
    EXPECT_EQ(Mitsu::attributeValue("No", "<ERROR No='12'/>"), QStringLiteral("12"));
    EXPECT_EQ(Mitsu::attributeValue("No", "<ERROR No=\"12\"/>"), QStringLiteral("12"));
    EXPECT_EQ(Mitsu::attributeValue("FD", "<OK XFD='1' FD='2'/>"), QStringLiteral("1"));
    EXPECT_EQ(Mitsu::elementText("T1048", "<T1048>ООО &quot;В&quot; &amp;</T1048>"), QStringLiteral("ООО \"В\" &amp;"));

    struct Code
    {
        int code;
        const char* text;
    };
    for (const Code& c : {Code{0, "Нет ошибок"}, Code{9, "Неизвестная ошибка"}, Code{146, "Неизвестная ошибка"},
                          Code{-1, "Неизвестная ошибка"}, Code{609, "Неизвестная ошибка"},
                          Code{95, "Устройство печати занято…"}, Code{432, "Сообщение ОФД не может быть принято"},
                          Code{608, "Общая ошибка работы с ОКП"}})
        EXPECT_EQ(Mitsu::errorText(c.code), QString::fromUtf8(c.text)) << c.code;

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const KktFiscalResult missing = Mitsu::AnswerParser().parse({});
    EXPECT_GE(missing.documentDateTime, before);
    EXPECT_EQ(missing.total, 0.0);
    const KktFiscalResult sold = Mitsu::AnswerParser().parse(
        {{"xml", "<OK/> <OK TOTAL=''1.00''/> \x02\x05<OK CHECK=''7'' FD=''15'' FP=''345'' TOTAL=''150.5'' SHIFT=''3'' "
                 "DATE=''2024-03-01'' TIME=''12:30''/>\x03\x11 <OK CHECK=''9'' SHIFT=''8''/>"}});
    EXPECT_EQ(sold.receiptNumber, 7);
    EXPECT_EQ(sold.documentNumber, 15);
    EXPECT_EQ(sold.documentSign, QStringLiteral("345"));
    EXPECT_EQ(sold.total, 15050.0);
    EXPECT_EQ(sold.shiftNumber, 3);
    EXPECT_EQ(sold.documentDateTime, QDateTime(QDate(2024, 3, 1), QTime(12, 30)).toSecsSinceEpoch());

    // The answer that made a receipt tells it only with every number of its
    // own readable.
    struct Closing
    {
        const char* text;
        bool readable;
    };
    const Closing closings[] = {
        {"<OK CHECK='7' FD='15' FP='1234567890' TOTAL='150.50' SHIFT='3' DATE='2024-03-01' TIME='12:30:00'/>", true},
        {"<OK CHECK='7' FD='15' FP='1234567890' TOTAL='150'/>", true},
        {"<OK CHECK='7' FP='1234567890' TOTAL='150.50'/>", false},      // no document number
        {"<OK CHECK='7' FD='1x' FP='1234567890' TOTAL='150.50'/>", false}, // a spoiled one
        {"<OK CHECK='7' FD='0' FP='1234567890' TOTAL='150.50'/>", false},
        {"<OK CHECK='7' FD='15' FP='12345678Z0' TOTAL='150.50'/>", false}, // a spoiled sign
        {"<OK CHECK='7' FD='15' FP='1234567890' TOTAL='15#.50'/>", false}, // a spoiled total
        {"<OK CHECK='' FD='15' FP='1234567890' TOTAL='150.50'/>", false},
        {"<OK/>", false},
    };
    for (const Closing& c : closings)
        EXPECT_EQ(Mitsu::AnswerParser::receiptOf(QString::fromLatin1(c.text)).has_value(), c.readable) << c.text;
}

// A register over TCP at the port on 127.0.0.1 that waits 20 s for an answer.
std::unique_ptr<Kkt::IDevice> silentHostRegister(quint16 port)
{
    auto made = std::make_unique<Mitsu::KktDevice>(QJsonObject{{"time_zone", 2},
                                                               {"answer_timeout_ms", 20000},
                                                               {"interface", "tcp/ip"},
                                                               {"ip", "127.0.0.1"},
                                                               {"ip_port", QString::number(port)}});
    made->setWorkInterval(5);
    made->setConnectRetryDelay(20);
    return made;
}

} // namespace

// A check of a register over TCP at a host that never answers (one that
// takes the connection and stays silent, one that never takes it):
// "Отмена" ends it at once and closes the link; left alone, it ends by the
// connection's or the answer's time-out.
TEST(MitsuSilentHost, ACheckOfAHostThatNeverAnswersEndsOnCancelAndByItself)
{
    expectSilentChecksEnd(silentHostRegister);
}

// "Отмена" of a check never ends another caller's exchange: a register that
// took the connection and has another task in hand keeps waiting for that
// task's answer, which then ends by its own time-out.
TEST(MitsuSilentHost, GivingUpACheckLeavesAnotherCallersExchangeAlone)
{
    SilentHost host(SilentHost::Silent);
    ASSERT_NE(host.port(), 0);
    Mitsu::KktDevice checked(QJsonObject{{"time_zone", 2},
                                         {"answer_timeout_ms", 1500},
                                         {"interface", "tcp/ip"},
                                         {"ip", "127.0.0.1"},
                                         {"ip_port", QString::number(host.port())}});
    checked.setWorkInterval(5);
    checked.setConnectRetryDelay(20);
    const QFuture<Kkt::IDevice::PromiseAnswer> sale = checked.addTask(
        QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванова Анна"), QString()), false);
    ASSERT_TRUE(waitUntil([&] { return host.taken() > 0 && checked.isConnected(); }, 60000));
    const auto check = QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванова Анна"), QString());
    checked.cancelConnection(check.data());
    ASSERT_TRUE(waitFor(sale, 60000));
    EXPECT_EQ(sale.result().error.trimmed(), QStringLiteral("Касса не ответила вовремя"));
}

// "Отмена" of a check of a register over TCP whose host took the connection
// and never answers, with the register connected: behind its own
// information update's read, or with the check's task in hand, the check is
// answered at once and the register lets go of the host for good.
TEST(MitsuSilentHost, ACheckGivenUpWhileConnectedEndsAtOnce)
{
    expectChecksGivenUpIn({CheckPhase::BehindUpdate, CheckPhase::InHand}, silentHostRegister);
}
