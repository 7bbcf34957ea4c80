// An Orbek register through the fiscal services, its driver over the first
// driver library against that library's protocol 5.0 register emulator on
// 127.0.0.1: a day of shifts, cash, a sale with two payments and a return, an
// X report and a non-fiscal document, each in the task journal with its
// answer, the register's receipts matching the orders to the kopeck and their
// fiscal data stored; then a refused sale that is a clear error, after which
// the next sale goes through.

#include "registerdayfixture.h"

#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/makers/orbek/orbekkktdevice.h"
#include "rvk10emulator.h"

#include <QJsonArray>

namespace {

class OrbekDay : public RegisterDayFixture
{
protected:
    void SetUp() override
    {
        RegisterDayFixture::SetUp();
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        startRegister(QStringLiteral("orbek"),
                      [](const QJsonObject& settings) -> Kkt::IDevice* {
                          auto* device = new Orbek::KktDevice(settings);
                          // Marking-code checks ask the status again soon.
                          device->setStatusPollInterval(20);
                          return device;
                      },
                      emulator.settings());
    }

    // The register's finished receipts: "kind sum paid".
    QStringList receipts()
    {
        QStringList out;
        for (const QJsonValue& value : QJsonDocument::fromJson(emulator.json(QStringLiteral("receipts"))).array()) {
            const QJsonObject receipt = value.toObject();
            if (receipt.value("stage").toString() == QLatin1String("done"))
                out << receipt.value("kind").toString() + " " + receipt.value("sum").toString() + " "
                           + receipt.value("paid").toString();
        }
        return out;
    }
    QString printed()
    {
        QStringList lines;
        for (const QJsonValue& entry : QJsonDocument::fromJson(emulator.json(QStringLiteral("printed"))).array())
            lines << entry.toObject().value("text").toString();
        return lines.join('\n');
    }

    Rvk10Emulator emulator{QStringLiteral(VL_RVK10_EMULATOR)};
};

TEST_F(OrbekDay, ADayOfWorkReachesTheRegisterToTheKopeck)
{
    EXPECT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const DaySales day = sellTheDay();
    EXPECT_EQ(print({QStringLiteral("Стол 5: \"Борщ\" <x2> & хлеб"), QStringLiteral("Спасибо")}), QString());

    EXPECT_EQ(receipts(), QStringList({"sell 1220.30 1220.30", "sell-return 150.00 150.00"}));
    const QString paper = printed();
    for (const char* line : {"Стол 5: \"Борщ\" <x2> & хлеб", "Спасибо"})
        EXPECT_TRUE(paper.contains(QString::fromUtf8(line))) << line << '\n' << paper.toStdString();
    EXPECT_EQ(fiscalRows(day.sale), QStringList{"sell 122030"});
    EXPECT_EQ(fiscalRows(day.back), QStringList{"sellReturn 15000"});

    EXPECT_EQ(action(&Kkt::Service::closeKktShift).value(0), QStringLiteral("false"));
    QStringList done;
    for (const QString& row : journal())
        if (!row.startsWith(QLatin1String("Custom")) && !row.startsWith(QLatin1String("get")))
            done << row;
    EXPECT_EQ(done, QStringList({"OpenShift 1 0 ", "CashIn 1 0 ", "XReport 1 0 ", "Sell 1 0 ", "SellReturn 1 0 ",
                                 "CashOut 1 0 ", "Print 1 0 ", "CloseShift 1 0 "}));
}

// The first sale of a day in a closed shift: the library opens the shift for
// it, so that the shift's opening report comes between the counter the sale
// went at and its receipt. The record is stored without a check; the next
// sale, in the open shift, follows its receipt.
TEST_F(OrbekDay, TheFirstSaleOfADayOpensTheShiftAndIsStoredWithoutACheck)
{
    const Receipt first = addOrder(QStringLiteral("1"), {{2, 15000, 1}}, {{1, 15000}});
    EXPECT_EQ(sell(first), QString());
    const Receipt next = addOrder(QStringLiteral("2"), {{1, 35000, 1}}, {{2, 35000}});
    EXPECT_EQ(sell(next), QString());
    flushJournal();
    EXPECT_EQ(fiscalRows(first), QStringList{"sell 15000"});
    EXPECT_EQ(fiscalRows(next), QStringList{"sell 35000"});
    EXPECT_EQ(column(QStringLiteral("SELECT json_extract(answer, '$.check') FROM kkt_task_queue")), QStringList())
        << "flagged for a check";
    EXPECT_EQ(checkReceipts(), QString());
    const QStringList numbers = column(QStringLiteral("SELECT kkt_doc_number FROM receipt_fiscal ORDER BY kkt_doc_number"));
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_EQ(numbers[1].toInt(), numbers[0].toInt() + 1);
    QStringList sales;
    for (const QString& row : journal())
        if (row.startsWith(QLatin1String("Sell")))
            sales << row;
    EXPECT_EQ(sales, QStringList({"Sell 1 0 ", "Sell 1 0 "}));
    EXPECT_EQ(receipts(), QStringList({"sell 150.00 150.00", "sell 350.00 350.00"}));
}

// A sale the register refuses is a failure with the library's text in the
// journal, and the next sale works.
TEST_F(OrbekDay, ARefusedSaleIsAClearErrorAndTheNextSaleWorks)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    ASSERT_TRUE(emulator.control(QStringLiteral("paper-out on")).startsWith(QLatin1String("OK")));
    const Receipt refused = addOrder(QStringLiteral("7"), {{2, 15000, 1}}, {{1, 15000}});
    EXPECT_NE(sell(refused), QString());
    EXPECT_TRUE(fiscalRows(refused).isEmpty());
    const QStringList rows = journal();
    ASSERT_FALSE(rows.isEmpty());
    // "Sell <completed> <code> <the library's text>": a failure with its reason.
    EXPECT_EQ(rows.filter(QRegularExpression("^Sell [01] -?[1-9][0-9]* \\S")).size(), 1) << rows.join('\n').toStdString();

    ASSERT_TRUE(emulator.control(QStringLiteral("paper-out off")).startsWith(QLatin1String("OK")));
    const Receipt next = addOrder(QStringLiteral("8"), {{2, 15000, 1}}, {{2, 15000}});
    EXPECT_EQ(sell(next), QString());
    EXPECT_EQ(fiscalRows(next), QStringList{"sell 15000"});
}

// A marking code checked through the fiscal service on the register: the
// answer the service hands back is the register's check, accepted (the code
// correct) or rejected (not correct).
TEST_F(OrbekDay, AMarkingCodeIsCheckedByTheRegister)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const QByteArray code("MDEwNDYwMDQzOTkzMTI1NjIxNUpnWEo1LlQ=");
    for (const auto& [control, correct] : {std::pair{"marking result 15", true}, std::pair{"marking result 5", false}}) {
        SCOPED_TRACE(control);
        ASSERT_TRUE(emulator.control(QLatin1String(control)).startsWith(QLatin1String("OK")));
        QFuture<QJsonObject> checked = kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::MarkingCheckTask>::create(code, 0));
        ASSERT_EQ(failureOf(checked), QString());
        const QJsonObject result =
            checked.result().value("onlineValidation").toObject().value("itemInfoCheckResult").toObject();
        EXPECT_TRUE(result.value("imcCheckFlag").toBool()) << QJsonDocument(checked.result()).toJson().constData();
        EXPECT_EQ(result.value("imcCheckResult").toBool(), correct) << QJsonDocument(checked.result()).toJson().constData();
    }
    const QJsonObject kept = QJsonDocument::fromJson(emulator.json(QStringLiteral("marking"))).object();
    EXPECT_TRUE(kept.value("current").isNull()) << "no check is left open";
    EXPECT_TRUE(kept.value("accepted").toArray().isEmpty()) << "each checked code was declined, none kept";
}

// A sale the register refused (out of paper), repeated from the task
// journal: the register makes it once, to the kopeck, the receipt gets its
// record and the row completes; it is not repeated a second time.
TEST_F(OrbekDay, ARefusedSaleRepeatedFromTheJournalIsMadeOnce)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const Repetition repeated = repeatRefusedSale(
        [this] { ASSERT_TRUE(emulator.control(QStringLiteral("paper-out on")).startsWith(QLatin1String("OK"))); },
        [this] { ASSERT_TRUE(emulator.control(QStringLiteral("paper-out off")).startsWith(QLatin1String("OK"))); });
    EXPECT_EQ(repeated.answer, QStringList{"false"});
    EXPECT_EQ(receipts(), QStringList{"sell 1220.30 1220.30"});
    EXPECT_EQ(fiscalRows(repeated.sale), QStringList{"sell 122030"});
    EXPECT_EQ(rowState(repeated.row), QStringLiteral("1:0:"));
    EXPECT_EQ(repeatRow(repeated.row).value(0), QStringLiteral("Не удалось повторить задачу"));
    EXPECT_EQ(receipts().size(), 1);
}

} // namespace
