// An RR-Electro register through the fiscal services, its driver over the
// second driver library against that library's register emulator on
// 127.0.0.1: a day of shifts, cash, sales with two payments and a return, an
// X report, a non-fiscal document and a marked item, the register's receipts
// matching the orders to the kopeck; then broken answers, each a clear error
// in the task journal, after which the next sale goes through.

#include "registerdayfixture.h"

#include "devices/makers/rrelectro/rrelectrokktdevice.h"
#include "oxdrvjsonemulator.h"

namespace {

class RRElectroDay : public RegisterDayFixture
{
protected:
    void SetUp() override
    {
        RegisterDayFixture::SetUp();
        ASSERT_NE(emulator.port(), 0) << "the register emulator did not start";
        startRegister(QStringLiteral("rr_electro"),
                      [](const QJsonObject& settings) -> Kkt::IDevice* { return new RRElectro::KktDevice(settings); },
                      settingsFor(emulator));
    }

    static QJsonObject settingsFor(const OxdrvjsonEmulator& on)
    {
        return {{"Port", "TCP/IP"}, {"IPAddress", "127.0.0.1"}, {"IPPort", QString::number(on.port())},
                {"OperatorPassword", "30"}};
    }

    // The register's closed receipts ("receipt <number> total <kopecks> ...").
    QStringList receipts() { return emulator.state(QStringLiteral("event")).filter(QRegularExpression("^receipt ")); }
    qint64 drawer() { return emulator.state(QStringLiteral("cash")).value(0).toLongLong(); }

    OxdrvjsonEmulator emulator{QStringLiteral(VL_OXDRVJSON_EMULATOR)};
};

TEST_F(RRElectroDay, ADayOfWorkReachesTheRegisterToTheKopeck)
{
    EXPECT_EQ(action(&Kkt::Service::openKKtShift), QStringList({"false", "Смена открыта"}));
    EXPECT_EQ(emulator.state(QStringLiteral("session")), QStringList{"open"});
    const qint64 drawerBefore = drawer();
    const DaySales day = sellTheDay();
    const Receipt& sale = day.sale;
    const Receipt& back = day.back;
    EXPECT_EQ(print({QStringLiteral("Стол 5: \"Борщ\" <x2> & хлеб"), QStringLiteral("Спасибо")}), QString());

    const QStringList closed = receipts();
    ASSERT_EQ(closed.size(), 2) << closed.join('\n').toStdString();
    EXPECT_TRUE(closed[0].contains(QStringLiteral(" total 122030 ")) && closed[0].contains(" payments 100000 22030 "))
        << closed[0].toStdString();
    EXPECT_TRUE(closed[1].contains(QStringLiteral(" total 15000 "))) << closed[1].toStdString();
    const QString paper = emulator.control(QStringLiteral("paper")).join('\n');
    for (const char* printed : {"ПРИХОД", "= 700.00", "Сыр \"бри\" <с> & мёд </TEXT>", "= 370.30", "= 150.00",
                                "ИТОГ 1220.30", "ВОЗВРАТ ПРИХОДА", "ВНЕСЕНИЕ 123.45", "ВЫПЛАТА 20.01",
                                "ОТЧЕТ БЕЗ ГАШЕНИЯ", "Стол 5: \"Борщ\" <x2> & хлеб", "Спасибо"})
        EXPECT_TRUE(paper.contains(QString::fromUtf8(printed))) << printed << '\n' << paper.toStdString();
    EXPECT_EQ(drawer() - drawerBefore, 12345 + 100000 - 15000 - 2001);
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 122030"});
    EXPECT_EQ(fiscalRows(back), QStringList{"sellReturn 15000"});

    EXPECT_EQ(action(&Kkt::Service::closeKktShift), QStringList({"false", "Смена закрыта"}));
    EXPECT_EQ(emulator.state(QStringLiteral("session")), QStringList{"closed"});
    QStringList done;
    for (const QString& row : journal())
        if (!row.startsWith(QLatin1String("Custom")))
            done << row;
    EXPECT_EQ(done, QStringList({"OpenShift 1 0 ", "CashIn 1 0 ", "XReport 1 0 ", "Sell 1 0 ", "SellReturn 1 0 ",
                                 "CashOut 1 0 ", "Print 1 0 ", "CloseShift 1 0 "}));
}

TEST_F(RRElectroDay, AMarkedItemIsSoldWithItsCode)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const QString code = QString::fromLatin1(QByteArray("0104600439931256215JgXJ5.T\x1d" "91EE07\x1d" "92abc").toBase64());
    const Receipt sale = addOrder(QStringLiteral("2"), {{1, 35000, 1, 0, code}, {2, 15000, 1}}, {{1, 50000}});
    EXPECT_EQ(sell(sale), QString());
    const QString events = emulator.state(QStringLiteral("event")).join('\n');
    EXPECT_TRUE(events.contains(QStringLiteral("bound 0104600439931256215JgXJ5.T"))) << events.toStdString();
    EXPECT_EQ(receipts().size(), 1) << events.toStdString();
    EXPECT_EQ(fiscalRows(sale), QStringList{"sell 50000"});
}

// Two registers of the family in one terminal, one per legal entity: each
// sale reaches the register of its legal entity, whichever connected last.
TEST_F(RRElectroDay, TwoRegistersEachGetTheSalesOfTheirLegalEntity)
{
    OxdrvjsonEmulator second{QStringLiteral(VL_OXDRVJSON_EMULATOR), {QStringLiteral("--session"), QStringLiteral("open")}};
    ASSERT_NE(second.port(), 0);
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    addRegister(QStringLiteral("Касса 2"), 2, QStringLiteral("rr_electro"), settingsFor(second));
    startRegisters(2);

    for (int round = 0; round < 2; ++round) {
        const Receipt own = addOrder(QStringLiteral("4%1").arg(round), {{2, 15000, 1}}, {{1, 15000}});
        Receipt other = addOrder(QStringLiteral("5%1").arg(round), {{2, 15000, 2}}, {{1, 30000}});
        other.legal_entity_uuid = QStringLiteral("le-2");
        store.exec(QStringLiteral("UPDATE receipt SET legal_entity_uuid = 'le-2' WHERE uuid = ?"), {other.uuid});
        EXPECT_EQ(sell(own), QString());
        EXPECT_EQ(sell(other), QString());
    }
    const auto totals = [](OxdrvjsonEmulator& on) {
        QStringList found;
        for (const QString& event : on.state(QStringLiteral("event")))
            if (event.startsWith(QLatin1String("receipt ")))
                found << event.section(QLatin1Char(' '), 3, 3);
        return found;
    };
    EXPECT_EQ(totals(emulator), QStringList({"15000", "15000"}));
    EXPECT_EQ(totals(second), QStringList({"30000", "30000"}));
}

// A broken answer never has the sale sent blind: the register is asked
// first (see expectBrokenSaleEnded); the next sale goes through after each.
TEST_F(RRElectroDay, BrokenAnswersAreClearErrorsAndTheNextSaleWorks)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const struct
    {
        const char* fault;
        bool closed; // the register closed the receipt
    } cases[] = {
        {"error code=FF45 err=45", false},     // refused
        {"close code=FF45", false},            // connection closed as the receipt closes
        {"truncate bytes=3 code=FF46", false}, // an item's answer cut short
        {"corrupt 10 code=FF45", true},        // garbled after the register closed it
        {"close-after code=FF45", true},       // closed mid-receipt, after the register closed it
        {"mute", false},                       // silence: nothing sent, once more, then failed
    };
    // Silence ends in 3 s (twice), not 30.
    static_cast<RRElectro::KktDevice*>(kkt->registers()->deviceByUuid(reg))->setAnswerTimeout(3000);
    int number = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const int before = int(receipts().size());
        const int rows = int(journal().size());
        ASSERT_EQ(emulator.control(QStringLiteral("fault ") + QLatin1String(c.fault)), QStringList());
        const Receipt broken = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        const QString failure = sell(broken);
        emulator.control(QStringLiteral("clear-faults"));
        const qsizetype made = receipts().size() - before;
        // One the register closed is made; one it did not close may be sent
        // once more, once the register proved it never made it.
        EXPECT_TRUE(c.closed ? made == 1 : made <= 1) << made;
        expectBrokenSaleEnded(broken, failure, made, rows);
        EXPECT_EQ(receipts().size(), before + made) << "sold twice";

        const Receipt next = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        EXPECT_EQ(sell(next), QString());
        EXPECT_EQ(fiscalRows(next), QStringList{"sell 15000"});
    }
}

// A sale the register refused (its shift closed), repeated from the task
// journal: the register makes it once, to the kopeck, the receipt gets its
// record and the row completes; it is not repeated a second time.
TEST_F(RRElectroDay, ARefusedSaleRepeatedFromTheJournalIsMadeOnce)
{
    const Repetition repeated = repeatRefusedSale();
    EXPECT_EQ(repeated.answer, QStringList{"false"});
    const QStringList made = receipts();
    ASSERT_EQ(made.size(), 1) << made.join('\n').toStdString();
    EXPECT_TRUE(made[0].contains(QStringLiteral("total 122030"))) << made[0].toStdString();
    EXPECT_EQ(fiscalRows(repeated.sale), QStringList{"sell 122030"});
    EXPECT_EQ(rowState(repeated.row), QStringLiteral("1:0:"));
    EXPECT_EQ(repeatRow(repeated.row).value(0), QStringLiteral("Не удалось повторить задачу"));
    EXPECT_EQ(receipts().size(), 1);
}

// A repetition the register restarts in, before or after it made the
// document, is resolved by the register and made at most once (the register
// tells its counter, not what its last document was: a document made is
// flagged for a check, as a sale's is; over TCP/IP an unmoved counter does not
// prove that the request will never reach it either, so that is flagged too).
TEST_F(RRElectroDay, ARepetitionCutOffAtTheRegisterIsResolvedByTheRegister)
{
    const auto control = [this](const QString& command) {
        ASSERT_EQ(emulator.control(command), QStringList()) << command.toStdString();
    };
    expectCutOffRepetitionsResolved([&] { control(QStringLiteral("fault error code=FF45 err=45")); },
                                    [&](const QString& when) { control(QStringLiteral("fault reboot %1 once").arg(when)); },
                                    [&] { control(QStringLiteral("clear-faults")); },
                                    [this] { return receipts().size(); }, false);
}

// The cases of fiscal tasks under faults.
class RRElectroDayFaults : public RRElectroDay
{
};

// A sale whose link is cut mid-receipt (an item's answer cut short, or the
// connection closed as the item arrives) and again at the library's
// cancellation of the receipt: the receipt stays open on the register and the
// sale is in doubt. Where the driver cancels the receipt before the register
// is asked what it made, the register is free again and has made nothing, but
// over TCP/IP that proves nothing by itself: every request goes on a
// connection of its own, and one of the cut-off sale's (another position, the
// closing one) may still reach the register and land in a receipt sent again
// in its place. Where that cancellation is cut off too, the receipt stays
// open and the register proves nothing either. Either way the sale is
// flagged, with what to look for, never made and never sent again by the
// service; a receipt left open is cancelled before the next sale, which goes
// through. Once a person has found no document of the sale on the register,
// it is sold again and made once.
TEST_F(RRElectroDayFaults, ASaleWhoseLinkIsCutMidReceiptIsFlaggedAndMadeOnceAfterTheCheckAndTheNextGoesThrough)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    int number = 10;
    const struct
    {
        const char* fault;
        const char* cancelled; // the question found the receipt open and cancelled it
    } cases[] = {{"truncate bytes=3 code=FF46", "1"}, {"close code=FF46", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const int before = int(receipts().size());
        const int rows = int(journal().size());
        ASSERT_EQ(emulator.control(QStringLiteral("fault ") + QLatin1String(c.fault)), QStringList());
        ASSERT_EQ(emulator.control(QStringLiteral("fault close 2 code=88")), QStringList());
        const Receipt broken = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        const QString failure = sell(broken);
        emulator.control(QStringLiteral("clear-faults"));
        EXPECT_EQ(receipts().size() - before, 0);
        EXPECT_TRUE(failure.contains(QStringLiteral("касса не ответила; задание могло дойти до ККТ позже — проверьте, "
                                                    "есть ли на кассе чек заказа №%1, прежде чем повторять")
                                         .arg(number)))
            << failure.toStdString();
        expectBrokenSaleEnded(broken, failure, 0, rows);
        EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(json_extract(answer, '$.last_document.cancelled_open'), '') "
                                        "FROM kkt_task_queue WHERE uuid = ?"),
                         {flaggedRow(broken)}),
                  QStringList{QLatin1String(c.cancelled)});

        const Receipt next = addOrder(QString::number(++number), {{2, 15000, 1}}, {{1, 15000}});
        EXPECT_EQ(sell(next), QString());
        EXPECT_EQ(fiscalRows(next), QStringList{"sell 15000"});

        // A person finds no document of the sale on the register: sold again, made once.
        EXPECT_EQ(settleNotMade(broken), QString());
        EXPECT_EQ(sell(broken), QString());
        EXPECT_EQ(fiscalRows(broken), QStringList{"sell 15000"});
        EXPECT_EQ(receipts().size() - before, 2) << "the sale and the next, each once";
        EXPECT_EQ(emulator.state(QStringLiteral("receipt")), QStringList{"none"});
        EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
    }
}

// A sale whose closing answer is cut short after the register made the
// receipt: the register tells its document counter and nothing of the
// document, so the sale is flagged with what is known (never that the
// register's document "does not match"), and it is not sold twice.
TEST_F(RRElectroDayFaults, AnUnknownOutcomeIsFlaggedWithWhatTheRegisterCannotTell)
{
    ASSERT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
    const int before = int(receipts().size());
    ASSERT_EQ(emulator.control(QStringLiteral("fault truncate bytes=3 code=FF45")), QStringList());
    const Receipt broken = addOrder(QStringLiteral("31"), {{2, 15000, 1}}, {{1, 15000}});
    const QString failure = sell(broken);
    emulator.control(QStringLiteral("clear-faults"));
    flushJournal();
    EXPECT_EQ(receipts().size() - before, 1);
    EXPECT_TRUE(failure.contains(QStringLiteral("касса не сообщает, что в её последнем документе: "
                                                "проверьте, есть ли на кассе чек заказа №31")))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("не совпадает"))) << failure.toStdString();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);
    EXPECT_EQ(sell(broken).contains(QStringLiteral("№31")), true) << "sold again";
    EXPECT_EQ(receipts().size() - before, 1);
}

} // namespace
