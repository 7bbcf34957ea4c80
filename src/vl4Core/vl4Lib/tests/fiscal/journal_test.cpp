// The task journal as the register actions of the settings screen, cash
// operations and sales through the fiscal sale service leave it, on the mock
// register: one row per journaled task, completed with its answer, and one
// outbox row per finished task; a sale's fiscal data stored in hundredths.

#include "salefixture.h"

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "entities/receiptfiscal.h"
#include "services/kkt/cashoperation.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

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

    // The message and description a future failed with; empty when it did not fail.
    template <class T>
    QStringList failureOf(QFuture<T> future)
    {
        EXPECT_TRUE(waitFor(future, 30000));
        try {
            future.waitForFinished();
        } catch (const AppException& error) {
            return {error.message(), error.description()};
        }
        return {};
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
    EXPECT_EQ(count(QStringLiteral("kkt_task"), QStringLiteral("completed_at IS NULL AND name <> 'Custom'")), 0);
    // The sale's row holds the receipt as the register got it.
    const QJsonObject sale = QJsonDocument::fromJson(journal(QStringLiteral("body")).value(3).toUtf8()).object();
    EXPECT_EQ(sale.value(QStringLiteral("type")).toString(), QStringLiteral("sell"));
    EXPECT_EQ(sale.value(QStringLiteral("total")).toDouble(), 850.0);
    EXPECT_EQ(sale.value(QStringLiteral("operator")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Иванов Пётр"));
    // The shift documents name the operator in the same form as the receipts.
    for (const int row : {0, 4}) {
        const QJsonObject shift = QJsonDocument::fromJson(journal(QStringLiteral("body")).value(row).toUtf8()).object();
        EXPECT_EQ(shift.value(QStringLiteral("operator")).toObject().value(QStringLiteral("name")).toString(),
                  QStringLiteral("Иванов Пётр"))
            << journal(QStringLiteral("body")).value(row).toStdString();
    }

    // Every finished task, and nothing at its start, reached the outbox, once.
    // The register's own information polls are left out: the refresh that a
    // shift's opening or closing brings runs whenever the register list has
    // been read again, and may still be under way here.
    EXPECT_EQ(column(QStringLiteral("SELECT k.name FROM sync s JOIN kkt_task k ON k.uuid = s.entity_uuid"
                                    " WHERE s.name = 'kkt_task' AND k.name <> 'Custom' ORDER BY k.created_at, k.rowid")),
              QStringList({"OpenShift", "CashIn", "CashOut", "Sell", "CloseShift"}));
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

// The journal records each task in the vocabulary a repetition accepts:
// every kind the service runs can be sent again from the task manager
// (its row, set back to not completed, is completed by the repetition).
// The link to the other terminals hears of this terminal's own changes while
// their transaction still holds the store (a change of the same second that
// another terminal sends is then settled against them): every outbox row a
// sale writes, on the journal's writer and in the sale's flow alike, is told
// before another connection can read it.
TEST_F(MockJournal, EveryOutboxRowOfASaleIsToldBeforeItsTransactionCommits)
{
    QMutex mutex;
    QStringList told;
    QStringList readable;
    const QString path = store.path();
    const QMetaObject::Connection watch = QObject::connect(
        &env->syncModel, &SyncModel::ownChanges, &env->syncModel,
        [&](const QList<Sync>& rows) {
            const QString name = QStringLiteral("probe-%1").arg(quintptr(QThread::currentThreadId()));
            QStringList seen;
            {
                QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                probe.setDatabaseName(path);
                QSqlQuery query(probe);
                for (const Sync& row : rows) {
                    if (probe.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM sync WHERE uuid = '%1'").arg(row.uuid))
                        && query.next() && query.value(0).toInt() > 0)
                        seen << row.name;
                }
            }
            QSqlDatabase::removeDatabase(name);
            QMutexLocker lock(&mutex);
            for (const Sync& row : rows)
                told << row.name;
            readable += seen;
        },
        Qt::DirectConnection);
    const Receipt receipt = addReceipt(QStringLiteral("18"));
    ASSERT_TRUE(waitFor(fiscal->standardSell(receipt, {{"type", true}}), 30000));
    flushJournal();
    QObject::disconnect(watch);

    QMutexLocker lock(&mutex);
    EXPECT_TRUE(told.contains(QStringLiteral("kkt_task"))) << told.join(' ').toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("receipt_fiscal"))) << told.join(' ').toStdString();
    EXPECT_EQ(readable, QStringList()) << "told only once another connection could read them";
}

TEST_F(MockJournal, EveryJournalledKindCanBeRepeated)
{
    EXPECT_EQ(callSlot(&Kkt::Service::openKKtShift), QStringList({"false", "Смена открыта"}));
    EXPECT_EQ(callSlot(&Kkt::Service::xReport), QStringList({"false"}));
    EXPECT_EQ(callSlot(&Kkt::Service::syncDateTime).value(0), QStringLiteral("false"));
    resultOf(kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashInTask>::create(50000, "Иванов", "770000000001")));
    resultOf(kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::CashOutTask>::create(20000, "Иванов", "770000000001")));
    const Receipt receipt = addReceipt(QStringLiteral("21"));
    ASSERT_TRUE(waitFor(fiscal->standardSell(receipt, {{"type", true}}), 30000));
    EXPECT_EQ(callSlot(&Kkt::Service::closeKktShift), QStringList({"false", "Смена закрыта"}));
    flushJournal();
    const QStringList kinds = journal(QStringLiteral("name"));
    ASSERT_EQ(kinds, QStringList({"OpenShift", "XReport", "SyncDataTime", "CashIn", "CashOut", "Sell", "CloseShift"}));

    const QStringList rows = journal(QStringLiteral("uuid"));
    for (qsizetype at = 0; at < rows.size(); ++at) {
        store.exec(QStringLiteral("UPDATE kkt_task SET is_completed = 0 WHERE uuid = ?"), {rows.at(at)});
        reload(env->kktTaskModel);
        JsCallback callback;
        kkt->repeatTaskByUuid(rows.at(at), callback.function);
        ASSERT_TRUE(waitUntil([&] { return callback.callCount() == 1; })) << kinds.at(at).toStdString();
        flushJournal();
        // The sale's row names no receipt any more (its link went with its
        // success): sent again it would make a second document unchecked.
        const bool sale = kinds.at(at) == QLatin1String("Sell");
        EXPECT_EQ(callback.last(),
                  sale ? QStringList({QStringLiteral("Не удалось повторить задачу"),
                                      QStringLiteral("Нельзя повторить: чек этой продажи не найден на терминале; "
                                                     "проведите чек заново из заказа")})
                       : QStringList{QStringLiteral("false")})
            << kinds.at(at).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT is_completed FROM kkt_task WHERE uuid = ?"), {rows.at(at)}).toInt(),
                  sale ? 0 : 1)
            << kinds.at(at).toStdString();
    }
}

TEST_F(MockJournal, ARefusedSaleStoresNoFiscalDataAndTheCallerGetsTheRegistersText)
{
    Receipt receipt = addReceipt(QStringLiteral("18"));
    // More paid by card than the receipt costs: the register refuses it.
    insertRow(QStringLiteral("receipt_payment"), {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid},
                                                 {"payment_type_id", 2}, {"amount", 100000}});
    EXPECT_EQ(failureOf(fiscal->standardSell(receipt, {})).value(0),
              QStringLiteral("Сумма для оплаты превышает чек, сдача невозможна"));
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
    EXPECT_EQ(failureOf(kkt->exec(QStringLiteral("no-such-entity"),
                                  QSharedPointer<Kkt::CashInTask>::create(100, "Иванов", "770000000001"))),
              QStringList({"ККТ не выбран", "Юридическое лицо не найдено"}));
    EXPECT_EQ(kkt->deviceByLegalEntity(QStringLiteral("no-such-entity")), nullptr);
}

// The waiter's shift cash reaches the register through execCash: the task of
// its kind with its sum and operator, on the register of the legal entity
// (here a scripted one beside the mock), journaled like any task; no legal
// entity (or an unknown one) is refused before anything is queued.
TEST_F(MockJournal, CashMovementsOfTheShiftFlowReachTheRegisterOfTheirLegalEntity)
{
    const QString scripted = addRegister(QStringLiteral("Касса 2"), 2, QStringLiteral("rr_electro"), {});
    kkt->registers()->update();
    ASSERT_TRUE(waitUntil([&] { return kkt->deviceCount() == 2; }));
    ScriptedRegister::script().tasks.clear();
    const struct
    {
        Kkt::CashOperation::Kind kind;
        int amount;
        const char* taskName;
    } cases[] = {
        {Kkt::CashOperation::CashIn, 123456, "CashIn"},
        {Kkt::CashOperation::CashOut, 5, "CashOut"},
    };
    for (const auto& c : cases) {
        Kkt::CashOperation operation;
        operation.kind = c.kind;
        operation.amount = c.amount;
        operation.operatorName = QStringLiteral("Смирнова Анна Олеговна");
        operation.operatorVatin = QStringLiteral("780000000002");
        resultOf(kkt->execCash(QStringLiteral("le-2"), operation));
    }
    const QList<QSharedPointer<Kkt::ITask>> sent = ScriptedRegister::script().tasks;
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0)->name(), QStringLiteral("CashIn"));
    EXPECT_EQ(sent.at(0).dynamicCast<Kkt::CashInTask>()->sum, 123456);
    EXPECT_EQ(sent.at(1)->name(), QStringLiteral("CashOut"));
    EXPECT_EQ(sent.at(1).dynamicCast<Kkt::CashOutTask>()->sum, 5);
    for (const QSharedPointer<Kkt::ITask>& task : sent) {
        EXPECT_EQ(task->operatorName, QStringLiteral("Смирнова Анна Олеговна"));
        EXPECT_EQ(task->operatorVatin, QStringLiteral("780000000002"));
    }
    flushJournal();
    EXPECT_EQ(journal(QStringLiteral("name")), QStringList({"CashIn", "CashOut"}));
    EXPECT_EQ(journal(QStringLiteral("is_completed")), QStringList({"1", "1"}));
    EXPECT_EQ(journal(QStringLiteral("kkt_uuid")), QStringList(2, scripted));

    for (const QString& entity : {QString(), QStringLiteral("no-such-entity")})
        EXPECT_EQ(failureOf(kkt->execCash(entity, Kkt::CashOperation{})).value(0), QStringLiteral("ККТ не выбран"))
            << entity.toStdString();
    flushJournal();
    EXPECT_EQ(ScriptedRegister::script().tasks.size(), 2);
    EXPECT_EQ(journal(QStringLiteral("name")).size(), 2);
    EXPECT_EQ(count(QStringLiteral("kkt_task_queue")), 0);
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
