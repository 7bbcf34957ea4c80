// The task journal as the register actions of the settings screen, cash
// operations and sales through the fiscal sale service leave it, on the mock
// register: one row per journaled task, completed with its answer, and one
// outbox row per finished task; a sale's fiscal data stored in hundredths.

#include "salefixture.h"

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "entities/receiptfiscal.h"

namespace {

class MockJournal : public SaleFixture
{
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        reg = addRegister(QStringLiteral("Касса 1"), 1);
        startRegisters(1);
    }

    QStringList callSlot(void (Kkt::Service::*slot)(QString, QJSValue))
    {
        JsCallback callback;
        (kkt.get()->*slot)(reg, callback.function);
        EXPECT_TRUE(waitUntil([&] { return callback.callCount() == 1; }));
        return callback.last();
    }

    // The journal rows of the service's tasks (the mock register also
    // announces its own information polls, "Custom"), in the order written.
    QStringList journal(const QString& columns)
    {
        return column(QStringLiteral("SELECT %1 FROM kkt_task WHERE name <> 'Custom' ORDER BY created_at, rowid").arg(columns));
    }

    QString reg;
};

TEST_F(MockJournal, ShiftCashAndSaleLeaveOneCompletedRowEachWithItsOutboxRow)
{
    EXPECT_EQ(callSlot(&Kkt::Service::openKKtShift), QStringList({"false", "Смена открыта"}));
    const QJsonObject in = resultOf(kkt->exec(QStringLiteral("le-1"),
                                              QSharedPointer<Kkt::CashInTask>::create(50000, "Иванов", "770000000001")));
    const QJsonObject out = resultOf(kkt->exec(QStringLiteral("le-1"),
                                               QSharedPointer<Kkt::CashOutTask>::create(20000, "Иванов", "770000000001")));
    EXPECT_FALSE(in.isEmpty());
    EXPECT_FALSE(out.isEmpty());
    const Receipt receipt = addReceipt(QStringLiteral("17"));
    ASSERT_TRUE(waitFor(fiscal->standardSell(receipt, {{"type", true}}), 30000));
    EXPECT_EQ(callSlot(&Kkt::Service::closeKktShift), QStringList({"false", "Смена закрыта"}));
    flushJournal();

    EXPECT_EQ(journal(QStringLiteral("name")), QStringList({"OpenShift", "CashIn", "CashOut", "Sell", "CloseShift"}));
    EXPECT_EQ(journal(QStringLiteral("is_completed")), QStringList({"1", "1", "1", "1", "1"}));
    EXPECT_EQ(journal(QStringLiteral("COALESCE(error_code, 'null')")), QStringList(5, QStringLiteral("null")));
    EXPECT_EQ(journal(QStringLiteral("kkt_uuid")), QStringList(5, reg));
    EXPECT_EQ(journal(QStringLiteral("created_by")), QStringList(5, QStringLiteral("7")));
    EXPECT_EQ(count(QStringLiteral("kkt_task"), QStringLiteral("completed_at IS NULL")), 0);
    // The sale's row holds the receipt as the register got it.
    const QJsonObject sale = QJsonDocument::fromJson(journal(QStringLiteral("body")).value(3).toUtf8()).object();
    EXPECT_EQ(sale.value(QStringLiteral("type")).toString(), QStringLiteral("sell"));
    EXPECT_EQ(sale.value(QStringLiteral("total")).toDouble(), 850.0);
    EXPECT_EQ(sale.value(QStringLiteral("operator")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Иванов Пётр"));

    // Every finished task, and nothing at its start, reached the outbox.
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'kkt_task'")), count(QStringLiteral("kkt_task")));
    const QString body = column(QStringLiteral("SELECT body FROM sync WHERE name = 'kkt_task' AND entity_uuid = "
                                               "(SELECT uuid FROM kkt_task WHERE name = 'CashIn')"))
                             .value(0);
    const QJsonObject changes = QJsonDocument::fromJson(body.toUtf8()).object();
    for (const char* key : {"kkt_uuid", "kkt_name", "name", "body", "answer", "is_completed", "completed_at"})
        EXPECT_TRUE(changes.contains(QLatin1String(key))) << key;

    // The sale's fiscal data, its total in hundredths.
    ASSERT_EQ(count(QStringLiteral("receipt_fiscal")), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT type FROM receipt_fiscal")), QStringList{"sell"});
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_total FROM receipt_fiscal")), QStringList{"85000"});
    EXPECT_EQ(column(QStringLiteral("SELECT receipt_uuid FROM receipt_fiscal")), QStringList{receipt.uuid});
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_fiscal'")), 1);
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
}

TEST_F(MockJournal, ARefusedSaleStoresNoFiscalDataAndTheCallerGetsTheRegistersText)
{
    Receipt receipt = addReceipt(QStringLiteral("18"));
    // More paid by card than the receipt costs: the register refuses it.
    insertRow(QStringLiteral("receipt_payment"), {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid},
                                                 {"payment_type_id", 2}, {"amount", 100000}});
    QFuture<void> sale = fiscal->standardSell(receipt, {});
    ASSERT_TRUE(waitFor(sale, 30000));
    try {
        sale.waitForFinished();
        FAIL() << "the sale did not fail";
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Сумма для оплаты превышает чек, сдача невозможна"));
    }
    flushJournal();
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal")), 0);
    EXPECT_EQ(journal(QStringLiteral("is_completed")), QStringList{"0"});
    EXPECT_EQ(journal(QStringLiteral("error_code")), QStringList{"-1"});
}

TEST_F(MockJournal, AnUnknownLegalEntityIsAnErrorEvenBesideARegisterWithoutOne)
{
    addRegister(QStringLiteral("Без юрлица"), 0);
    kkt->registers()->update();
    ASSERT_TRUE(waitUntil([&] { return kkt->deviceCount() == 2; }));
    QFuture<QJsonObject> sent = kkt->exec(QStringLiteral("no-such-entity"),
                                          QSharedPointer<Kkt::CashInTask>::create(100, "Иванов", "770000000001"));
    ASSERT_TRUE(waitFor(sent));
    try {
        sent.waitForFinished();
        FAIL() << "queued on a register without legal entity";
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("ККТ не выбран"));
        EXPECT_EQ(error.description(), QStringLiteral("Юридическое лицо не найдено"));
    }
    EXPECT_EQ(kkt->deviceByLegalEntity(QStringLiteral("no-such-entity")), nullptr);
}

TEST_F(MockJournal, ARegisterWithItsOwnFiscalUserSignsWithThatUser)
{
    const QString own = addRegister(QStringLiteral("Касса 2"), 2, QStringLiteral("orbek"), {{"is_mock", true}}, 8);
    kkt->registers()->update();
    ASSERT_TRUE(waitUntil([&] { return kkt->deviceCount() == 2; }));
    const auto task = QSharedPointer<Kkt::CashInTask>::create(100, "Иванов", "770000000001");
    resultOf(kkt->exec(QStringLiteral("le-2"), task));
    EXPECT_EQ(task->operatorName, QStringLiteral("Смирнова Анна Олеговна"));
    EXPECT_EQ(task->operatorVatin, QStringLiteral("780000000002"));
    EXPECT_EQ(kkt->deviceByLegalEntity(QStringLiteral("le-2"))->uuid(), own);
}

} // namespace
