// A Mitsu register through the fiscal services, its driver against the Mitsu
// register emulator on 127.0.0.1: a day of shifts, cash, sales with several
// tax rates and two payments, a return, an X report, a non-fiscal document and
// a marked item, the register's receipts matching the orders to the kopeck;
// then broken answers, each a clear error in the task journal, after which the
// next sale goes through.

#include "registerdayfixture.h"

#include "devices/makers/mitsu/mitsukktdevice.h"
#include "mitsuemulator.h"
#include "refusingport.h"

#include <QJsonDocument>
#include <QJsonArray>

namespace {

class MitsuDay : public RegisterDayFixture
{
protected:
    void SetUp() override
    {
        RegisterDayFixture::SetUp();
        ASSERT_TRUE(emulator.isRunning()) << "the register emulator did not start";
        startRegister(QStringLiteral("mitsu"),
                      [](const QJsonObject& settings) -> Kkt::IDevice* { return new Mitsu::KktDevice(settings); },
                      {{"interface", "tcp/ip"}, {"ip", "127.0.0.1"}, {"ip_port", QString::number(registerPort())},
                       {"time_zone", 3}, {"answer_timeout_ms", 3000}});
    }
    // Where the driver reaches the register.
    virtual quint16 registerPort() { return emulator.port(); }

    QList<QJsonObject> receipts() { return emulator.records(QStringLiteral("receipts")); }

    MitsuEmulator emulator;
};

TEST_F(MitsuDay, ADayOfWorkReachesTheRegisterToTheKopeck)
{
    EXPECT_EQ(action(&Kkt::Service::openKKtShift), QStringList({"false", "Смена открыта"}));
    const DaySales day = sellTheDay();
    const Receipt& sale = day.sale;
    const Receipt& back = day.back;
    EXPECT_EQ(print({QStringLiteral("Стол 5: \"Борщ\" <x2> & хлеб </TEXT>"), QStringLiteral("Спасибо")}), QString());

    const QList<QJsonObject> stored = receipts();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].value("type").toString(), QStringLiteral("sale"));
    EXPECT_EQ(stored[0].value("total").toInt(), 122030);
    EXPECT_EQ(stored[0].value("payments").toObject().value("cash").toInt(), 100000);
    EXPECT_EQ(stored[0].value("payments").toObject().value("other").toInt(), 22030);
    // The register makes a position's sum from its price: the cheese's 370.30
    // (a discount spread over three) goes as 2 x 123.43 and 1 x 123.44.
    QStringList positions;
    for (const QJsonValue& position : stored[0].value("positions").toArray()) {
        const QJsonObject p = position.toObject();
        positions << QStringLiteral("%1 %2 x %3 = %4 tax %5")
                         .arg(p.value("name").toString(), p.value("quantity").toString())
                         .arg(p.value("price").toInt())
                         .arg(p.value("sum").toInt())
                         .arg(p.value("tax").toInt());
    }
    EXPECT_EQ(positions, QStringList({"Борщ 2 x 35000 = 70000 tax 1",
                                      "Сыр \"бри\" <с> & мёд </TEXT> 2 x 12343 = 24686 tax 2",
                                      "Сыр \"бри\" <с> & мёд </TEXT> 1 x 12344 = 12344 tax 2",
                                      "Чай 1 x 15000 = 15000 tax 6"}));
    EXPECT_EQ(stored[1].value("type").toString(), QStringLiteral("return"));
    EXPECT_EQ(stored[1].value("total").toInt(), 15000);
    // The printed document's lines, exactly as the register printed them.
    QStringList printed;
    for (const QString& line : emulator.control(QStringLiteral("prints")))
        for (const QJsonValue& printedLine : QJsonDocument::fromJson(line.toUtf8()).array())
            printed << printedLine.toObject().value(QStringLiteral("text")).toString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Стол 5: \"Борщ\" <x2> & хлеб </TEXT>"))) << printed.join('|').toStdString();
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 122030"});
    EXPECT_EQ(fiscalRows(back), QStringList{"sellReturn 15000"});

    EXPECT_EQ(action(&Kkt::Service::closeKktShift), QStringList({"false", "Смена закрыта"}));
    QStringList done;
    for (const QString& row : journal())
        if (!row.startsWith(QLatin1String("Custom")))
            done << row;
    EXPECT_EQ(done, QStringList({"OpenShift 1 0 ", "CashIn 1 0 ", "XReport 1 0 ", "Sell 1 0 ", "SellReturn 1 0 ",
                                 "CashOut 1 0 ", "Print 1 0 ", "CloseShift 1 0 "}));
}

TEST_F(MitsuDay, AMarkedItemIsSoldWithItsCode)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const QByteArray raw("010460406000600021ABCDEFG");
    const Receipt sale = addOrder(QStringLiteral("2"), {{1, 35000, 1, 0, QString::fromLatin1(raw.toBase64())}, {2, 15000, 1}},
                                  {{1, 50000}});
    EXPECT_EQ(sell(sale), QString());
    const QList<QJsonObject> stored = receipts();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("total").toInt(), 50000);
    EXPECT_EQ(stored[0].value("positions").toArray()[0].toObject().value("marking").toObject().value("code").toString(),
              QString::fromLatin1(raw.toHex()))
        << QJsonDocument(stored[0]).toJson().toStdString();
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 50000"});
}

// Each broken answer fails the sale with a text that the journal keeps, and the
// next sale goes through.
TEST_F(MitsuDay, BrokenAnswersAreClearErrorsAndTheNextSaleWorks)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const char* const faults[] = {"error ADD 1 117", "silence ADD", "close ADD", "garbage ADD", "truncated DO"};
    int number = 10;
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        const qsizetype before = receipts().size();
        const int rows = int(journal().size());
        ASSERT_FALSE(emulator.control(QStringLiteral("fault ") + QLatin1String(fault)).join("").startsWith("ERR"));
        const Receipt broken = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        EXPECT_FALSE(sell(broken).isEmpty());
        emulator.control(QStringLiteral("faults-clear"));
        const QStringList sold = journal(rows).filter(QRegularExpression("^Sell "));
        ASSERT_EQ(sold.size(), 1) << journal(rows).join('\n').toStdString();
        EXPECT_TRUE(QRegularExpression("^Sell 0 -?[1-9][0-9]* \\S").match(sold.first()).hasMatch())
            << sold.first().toStdString();
        EXPECT_EQ(fiscalRows(broken), QStringList());
        EXPECT_EQ(receipts().size(), before);

        const Receipt next = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        EXPECT_EQ(sell(next), QString());
        EXPECT_EQ(fiscalRows(next), QStringList{"sell 15000"});
        EXPECT_EQ(receipts().size(), before + 1);
    }
}

// The cases of fiscal tasks under faults.
class MitsuDayFaults : public MitsuDay
{
};

// A sale whose closing goes unanswered: the driver cancels the receipt left
// open, and the register has made nothing, but over TCP the closing may still
// reach it later (every command is a connection of its own) and close a
// receipt opened after it. The sale is flagged with what to look for, never
// made and never sent again by the service, and the next sale goes through;
// once a person has found no document of it on the register, it is sold
// again and made once.
TEST_F(MitsuDayFaults, ASaleWhoseClosingGoesUnansweredIsFlaggedAndMadeOnceAfterTheCheck)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const qsizetype before = receipts().size();
    const int rows = int(journal().size());
    ASSERT_FALSE(emulator.control(QStringLiteral("fault silence CHECK=CLOSE")).join("").startsWith("ERR"));
    const Receipt broken = addOrder(QStringLiteral("41"), {{2, 15000, 1}}, {{1, 15000}});
    const QString failure = sell(broken);
    emulator.control(QStringLiteral("faults-clear"));
    EXPECT_TRUE(failure.contains(QStringLiteral("касса не ответила; задание могло дойти до ККТ позже — проверьте, "
                                                "есть ли на кассе чек заказа №41, прежде чем повторять")))
        << failure.toStdString();
    expectBrokenSaleEnded(broken, failure, 0, rows);
    EXPECT_EQ(receipts().size(), before);
    EXPECT_FALSE(flaggedRow(broken).isEmpty());

    const Receipt next = addOrder(QStringLiteral("42"), {{2, 15000, 1}}, {{1, 15000}});
    EXPECT_EQ(sell(next), QString());
    EXPECT_EQ(fiscalRows(next), QStringList{"sell 15000"});

    EXPECT_EQ(settleNotMade(broken), QString());
    EXPECT_EQ(sell(broken), QString());
    EXPECT_EQ(fiscalRows(broken), QStringList{"sell 15000"});
    EXPECT_EQ(receipts().size(), before + 2) << "the sale and the next, each once";
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

// The register reached through a port that can refuse connections.
class MitsuRefusedConnections : public MitsuDayFaults
{
protected:
    quint16 registerPort() override { return port.port(); }

    RefusingPort port{emulator.port()};
};

// A sale whose first command finds the register's port refusing the
// connection: nothing of it was written, so the service sends it once more by
// itself, and the register makes it once; refused twice, the sale fails with
// nothing made, and the next one goes through.
TEST_F(MitsuRefusedConnections, ASaleWhoseConnectionIsRefusedIsSentOnceMore)
{
    ASSERT_NE(port.port(), 0);
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    int number = 60;
    expectRefusedSalesSentOnceMore([&] { port.refuse(); }, [&] { port.accept(); }, [&] { return receipts().size(); },
                                   [](int) { return 15000; }, number);
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

// A sale the register refused (its shift closed), repeated from the task
// journal: the register makes it once, to the kopeck, the receipt gets its
// record and the row completes; it is not repeated a second time.
TEST_F(MitsuDay, ARefusedSaleRepeatedFromTheJournalIsMadeOnce)
{
    const Repetition repeated = repeatRefusedSale();
    EXPECT_EQ(repeated.answer, QStringList{"false"});
    const QList<QJsonObject> stored = receipts();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("type").toString(), QStringLiteral("sale"));
    EXPECT_EQ(stored[0].value("total").toInt(), 122030);
    EXPECT_EQ(fiscalRows(repeated.sale), QStringList{"sell 122030"});
    EXPECT_EQ(rowState(repeated.row), QStringLiteral("1:0:"));
    EXPECT_EQ(repeatRow(repeated.row).value(0), QStringLiteral("Не удалось повторить задачу"));
    EXPECT_EQ(receipts().size(), 1);
}

// A repetition the register restarts in, before or after it made the
// document, is resolved by the register and made once.
TEST_F(MitsuDay, ARepetitionCutOffAtTheRegisterIsResolvedByTheRegister)
{
    const auto control = [this](const QString& command) {
        ASSERT_FALSE(emulator.control(command).join("").startsWith("ERR")) << command.toStdString();
    };
    expectCutOffRepetitionsResolved([&] { control(QStringLiteral("fault error DO 1")); },
                                    [&](const QString& when) { control(QStringLiteral("fault reboot %1 once").arg(when)); },
                                    [&] { control(QStringLiteral("faults-clear")); },
                                    // The register tells no type, total or
                                    // positions of its documents: one it made
                                    // is flagged, never attached.
                                    [this] { return receipts().size(); }, false);
}

} // namespace
