/*
 * Drives the create_shift_transaction flow against a temporary store and a fake cash register,
 * checking the answer, the stored row, the outbox entries and the register calls together. The
 * fixture owns the register and lends it to the flow through the services, with a probe that
 * counts live rows at the moment the register is asked. A test runs the flow through cash() and
 * reads the newest row back with lastRow(). Between them the tests pin the order of work: rules
 * first, then the stored row, then the register, and withdrawal of the row if the register fails.
 */
#include "waiterflowsfixture.h"

#include "entities/shifttransaction.h"
#include "fakeregister.h"
#include "utils/dbconnectionmanager.h"

using namespace waiterflows;

namespace {

class ShiftCashTest : public WaiterFlowsTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the insert and the model reload below need its
        // store and env. The model is reloaded after the insert so that id 3 can be turned into
        // "le-3".
        WaiterFlowsTest::SetUp();
        insertRow("legal_entity", {{"id", 3}, {"uuid", "le-3"}, {"name", "ООО Ромашка"}});
        const QFuture<void> load = env->legalEntityModel.update();
        ASSERT_TRUE(waitUntil([&] { return load.isFinished(); }));
        registerService = std::make_unique<FakeRegister>(env.get());
        // The rows of the table as the register's caller sees them.
        registerService->setProbe([] {
            // The count goes through the application's own connection. A failed query gives -1,
            // which can't be mistaken for an empty table.
            QSqlQuery query(DbConnectionManager::instance()->database());
            query.exec(QStringLiteral("SELECT COUNT(*) FROM shift_transaction WHERE deleted_at IS NULL"));
            return query.next() ? query.value(0).toLongLong() : -1;
        });
        // The services get only a raw pointer; registerService keeps the ownership.
        services.kktService = registerService.get();
    }
    void TearDown() override
    {
        // The borrowed pointer is cleared before its object is destroyed, and the register goes
        // before the base class tears down the env it was built on.
        services.kktService = nullptr;
        registerService.reset();
        WaiterFlowsTest::TearDown();
    }

    QStringList cash(const QJsonObject& args, const User* peer = nullptr)
    {
        return run("create_shift_transaction", args, peer);
    }
    ShiftTransaction lastRow()
    {
        // Stays a default-constructed row if the table is empty. Withdrawn rows are not filtered
        // out, which the register failure test relies on.
        ShiftTransaction row;
        QSqlQuery query(store.db());
        query.exec("SELECT * FROM shift_transaction ORDER BY rowid DESC LIMIT 1");
        if (query.next())
            row.fromQuery(query);
        return row;
    }

    std::unique_ptr<FakeRegister> registerService;
};

TEST_F(ShiftCashTest, RulesRefuseBeforeAnythingIsWrittenOrSent)
{
    struct Case
    {
        const char* name;
        bool master;
        bool shiftOpen;
        QJsonObject args;
        QString refusal;
    };
    // The limit counts from the opening of the shift: 24 hours are 86400 seconds, so opened +
    // 86401 is the case one second over.
    const qint64 opened = general.created_at;
    const Case cases[] = {
        {"no processedAt", true, true, {{"type", "expense"}, {"amount", 100}}, "Нельзя провести транзакцию раньше открытия смены"},
        {"24 hours and a second", true, true, {{"type", "expense"}, {"amount", 100}, {"processedAt", opened + 86401}},
         "Смена превысила 24 часа. Транзакция невозможна."},
        {"fiscal, not the master", false, true, {{"type", "expense"}, {"amount", 100}, {"isFiscal", true}},
         "Проводить фискальные транзакции можно только на главном терминале"},
        {"no general shift", true, false, {{"type", "expense"}, {"amount", 100}, {"processedAt", opened + 10}},
         "Общая смена еще не открыта"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermianlConfig terminal;
        terminal.is_master = c.master;
        env->terminalConfig.setValue(terminal);
        // A default Shift stands for "no general shift is open".
        env->generalShift.setValue(c.shiftOpen ? general : Shift());
        EXPECT_EQ(cash(c.args), QStringList({c.refusal, ""}));
    }
    // Checked once after the four refusals, so a write or a register call made by one of them
    // would show here.
    EXPECT_EQ(count("shift_transaction"), 0);
    EXPECT_EQ(count("sync"), 0);
    EXPECT_TRUE(registerService->calls().isEmpty());
}

TEST_F(ShiftCashTest, NonFiscalMovementIsStoredAsGiven)
{
    // 600 seconds after the opening lies inside the allowed 24 hours, so the time is stored as
    // given, unlike in the fiscal case.
    const qint64 at = general.created_at + 600;
    EXPECT_EQ(cash({{"type", "replenishment"}, {"categoryId", 4}, {"amount", 25050}, {"comment", "размен"},
                    {"processedAt", at}, {"paymentTypeId", 2}, {"legalEntityId", 3}}),
              QStringList({"false"}));
    const ShiftTransaction row = lastRow();
    EXPECT_EQ(row.shift_uuid, general.uuid);
    EXPECT_EQ(row.amount, 25050);
    EXPECT_EQ(row.processed_at, at);
    EXPECT_EQ(row.finance_category_id, 4);
    EXPECT_EQ(row.created_by, UserId);
    EXPECT_FALSE(row.is_fiscal);
    EXPECT_EQ(outbox("shift_transaction", row.uuid).size(), 1);
    EXPECT_TRUE(signalledTables().contains("shift_transaction"));
    EXPECT_TRUE(registerService->calls().isEmpty());
}

TEST_F(ShiftCashTest, FiscalMovementIsStoredThenMadeOnTheRegister)
{
    struct Case
    {
        const char* type;
        int legalEntityId;
        Kkt::CashOperation::Kind kind;
        QString entity;
    };
    // The type is compared exactly: "Expense" with a capital letter becomes a CashIn. Legal entity
    // 99 is not in the model, so the register gets an empty uuid and the movement still goes
    // through.
    const Case cases[] = {
        {"expense", 3, Kkt::CashOperation::CashOut, "le-3"},
        {"Expense", 3, Kkt::CashOperation::CashIn, "le-3"},
        {"replenishment", 99, Kkt::CashOperation::CashIn, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Taken before the flow runs, because a fiscal movement gets the current time: the
        // processedAt of 5 sent here is neither refused as too early nor stored.
        const qint64 before = nowSecs();
        EXPECT_EQ(cash({{"type", c.type}, {"amount", 50000}, {"isFiscal", true}, {"legalEntityId", c.legalEntityId},
                        {"processedAt", 5}}),
                  QStringList({"false"}));
        const FakeRegister::Call call = registerService->calls().last();
        EXPECT_EQ(call.operation.kind, c.kind);
        EXPECT_EQ(call.operation.taskName(), c.kind == Kkt::CashOperation::CashOut ? "CashOut" : "CashIn");
        EXPECT_EQ(call.operation.amount, 50000);
        EXPECT_EQ(call.operation.operatorName, "Иванов Иван Иванович");
        EXPECT_EQ(call.operation.operatorVatin, "771234567890");
        EXPECT_EQ(call.legalEntityUuid, c.entity);
        // The register is asked once the row is committed.
        EXPECT_EQ(call.probed, count("shift_transaction"));
        const ShiftTransaction row = lastRow();
        EXPECT_GE(row.processed_at, before);
        EXPECT_EQ(row.deleted_at, 0);
    }
    EXPECT_EQ(registerService->calls().size(), 3);
}

TEST_F(ShiftCashTest, RegisterFailureIsACleanErrorAndWithdrawsTheRow)
{
    struct Case
    {
        FakeRegister::Answer answer;
        QStringList result;
    };
    const Case cases[] = {
        {FakeRegister::Refused, {"Нет бумаги", ""}},
        {FakeRegister::NotChosen, {"ККТ не выбран", ""}},
        {FakeRegister::DeviceFailure, {"Ошибка ККТ", "Пользователь ККТ не найден"}},
        {FakeRegister::ForeignFailure, {"Ошибка ККТ", "driver gone"}},
    };
    // Raised by one in each round, so a repeated or a skipped register call fails the case in
    // which it happens.
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.join(" / ").toStdString());
        registerService->answerWith(c.answer);
        EXPECT_EQ(cash({{"type", "expense"}, {"amount", 700}, {"isFiscal", true}}), c.result);
        EXPECT_EQ(registerService->calls().size(), ++calls);
        const ShiftTransaction row = lastRow();
        EXPECT_NE(row.deleted_at, 0);
        const QList<QJsonObject> rows = outbox("shift_transaction", row.uuid);
        // One entry for the insert and one for the withdrawal. It is an assertion because
        // rows.last() needs a non-empty list.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(keysOf(rows.last()), keys({"deleted_at"}));
    }
    EXPECT_EQ(count("shift_transaction", "deleted_at IS NULL"), 0);
}

TEST_F(ShiftCashTest, PeerUserIsTheOperatorAndTheAuthor)
{
    // No patronymic is given, so the operator's name must come out as two words without a trailing
    // space.
    addUser(8, AllRights, {{"lastname", "Петрова"}, {"firstname", "Анна"}, {"inn", "500100732259"}});
    // The users are loaded again after the insert so that user(8) finds the new row.
    reloadUsers();
    const User peer = user(8);
    EXPECT_EQ(cash({{"type", "expense"}, {"amount", 300}, {"isFiscal", true}}, &peer), QStringList({"false"}));
    EXPECT_EQ(registerService->calls().last().operation.operatorName, "Петрова Анна");
    EXPECT_EQ(registerService->calls().last().operation.operatorVatin, "500100732259");
    const ShiftTransaction row = lastRow();
    EXPECT_EQ(row.created_by, 8);
    QList<int> authors;
    outbox("shift_transaction", row.uuid, &authors);
    EXPECT_EQ(authors, QList<int>{8});
}

} // namespace
