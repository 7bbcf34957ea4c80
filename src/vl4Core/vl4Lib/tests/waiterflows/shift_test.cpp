/*
 * Drives the opening and closing of general and personal shifts and checks their numbers, cash
 * amounts, authors and refusals. The flows look at the shifts held in env->generalShift and
 * env->personalShift as well as at the stored rows, so a test that edits the table directly also
 * has to set the held value. The tests start with an open general shift, and closeHeldShift()
 * clears the way for opening another.
 */
#include "waiterflowsfixture.h"

#include "entities/shiftamount.h"

#include <QtConcurrent>

using namespace waiterflows;

namespace {

class ShiftFlowsTest : public WaiterFlowsTest
{
protected:
    void SetUp() override
    {
        WaiterFlowsTest::SetUp();
        addUser(8, AllRights);
        reloadUsers();
    }

    Shift shift(const QString& uuid) { return logic->shiftByUuid(uuid).shift().result(); }
    void closeHeldShift()
    {
        // Row and held value change together. With only the row updated, env->generalShift would
        // still look open and open_shift would refuse.
        exec("UPDATE shift SET closed_at = ?, updated_at = ? WHERE uuid = ?", {nowSecs() - 60, nowSecs() - 60, general.uuid});
        env->generalShift.setValue(shift(general.uuid));
    }
    Shift addPersonal(int userId, int number, qint64 createdAt, qint64 closedAt = 0)
    {
        // The shift becomes a child of the fixture's general shift, but env->personalShift is left
        // alone, so a test that needs the terminal to hold it must set it. A closedAt of 0 is
        // stored as NULL, which means open. updated_at starts equal to createdAt, so a later
        // change to it can be noticed.
        const QString uuid = newUuid();
        insertRow("shift", {{"uuid", uuid},
                            {"parent_uuid", general.uuid},
                            {"type", "personal"},
                            {"number", number},
                            {"user_id", userId},
                            {"created_at", createdAt},
                            {"updated_at", createdAt},
                            {"closed_at", closedAt ? QVariant(closedAt) : QVariant()}});
        return shift(uuid);
    }
};

TEST_F(ShiftFlowsTest, OpeningNumbersAndCashBalance)
{
    closeHeldShift();
    // Once the held shift is moved back to 50, these two, created at 100 and 300, are the later
    // ones. Number 7 is then the newest and the opened shift gets 8.
    insertRow("shift", {{"uuid", newUuid()}, {"type", "general"}, {"number", 6}, {"created_at", 100}, {"closed_at", 200}});
    insertRow("shift", {{"uuid", newUuid()}, {"type", "general"}, {"number", 7}, {"created_at", 300}, {"closed_at", 400}});
    // The held shift (number 1) is the newest of all; move it back in time.
    exec("UPDATE shift SET created_at = 50 WHERE uuid = ?", {general.uuid});

    const QString uuid = newUuid();
    // Four entries give three shift_amount rows with a sum of 1500: 1000 and 500 count, while
    // neither the bare text nor the fractional 150.5 adds anything to the total. An entry without
    // a legal entity is still accepted.
    const QJsonArray balance{QJsonObject{{"amount", 1000}, {"legal_entity_id", 1}}, QJsonObject{{"amount", 500}}, "x",
                             QJsonObject{{"amount", 150.5}, {"legal_entity_id", 2}}};
    EXPECT_EQ(run("open_shift", {{"uuid", uuid}, {"open_date", 1700000000}, {"comment", "утро"},
                                 {"cash_balance_json", balance}}),
              QStringList({"null"}));
    const Shift opened = shift(uuid);
    EXPECT_EQ(opened.number, 8);
    EXPECT_EQ(opened.created_at, 1700000000);
    EXPECT_EQ(opened.created_amount, 1500);
    EXPECT_EQ(opened.created_comment, "утро");
    EXPECT_EQ(opened.user_id, UserId);
    EXPECT_EQ(count("shift_amount", "shift_uuid = ? AND type = 'created'", {uuid}), 3);
    EXPECT_EQ(scalar("SELECT SUM(amount) FROM shift_amount WHERE shift_uuid = ?", {uuid}).toInt(), 1500);
    // The opened shift replaces the closed one as the held general shift, so later flows see it
    // without a reload.
    EXPECT_EQ(env->generalShift.value().uuid, uuid);
    EXPECT_TRUE(env->personalShift.value().uuid.isEmpty());
    EXPECT_EQ(outbox("shift", uuid).size(), 1);
    EXPECT_EQ(count("sync", "name = 'shift_amount'"), 3);
    EXPECT_TRUE(signalledTables().contains("shift_amount"));
    EXPECT_FALSE(env->shiftModel.rows().isEmpty());

    // "number" wins over the stored numbers.
    exec("UPDATE shift SET closed_at = 1700000100, updated_at = 1700000100 WHERE uuid = ?", {uuid});
    // The held value has to follow the row closed above, otherwise the second opening would be
    // refused because a general shift is already open.
    env->generalShift.setValue(shift(uuid));
    const QString second = newUuid();
    EXPECT_EQ(run("open_shift", {{"uuid", second}, {"number", 42}}), QStringList({"null"}));
    EXPECT_EQ(shift(second).number, 42);
}

TEST_F(ShiftFlowsTest, OpeningRefusals)
{
    struct Case
    {
        const char* name;
        bool master;
        bool open;
        QJsonObject args;
        QStringList result;
    };
    // An explicit user_id of 0 is looked up and refused like any unknown id. It does not fall back
    // to the terminal's user, as leaving the argument out does.
    const Case cases[] = {
        {"not the master", false, false, {}, {"Невозможно открыть смену!", "Открывать смену можно только на главном терминале"}},
        {"already open", true, true, {}, {"Невозможно открыть смену!", "Общая смена уже открыта"}},
        {"no such user", true, false, {{"user_id", 99}}, {"Пользователь не найден!", ""}},
        {"user 0", true, false, {{"user_id", 0}}, {"Пользователь не найден!", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermianlConfig terminal;
        terminal.is_master = c.master;
        env->terminalConfig.setValue(terminal);
        // An earlier case has already closed the row in the table, so the open case restores only
        // the held value from the fixture's copy, which still has no closing time. The "already
        // open" answer therefore comes from env->generalShift and not from the row.
        if (!c.open)
            closeHeldShift();
        else
            env->generalShift.setValue(general);
        const qint64 shifts = count("shift");
        EXPECT_EQ(run("open_shift", c.args), c.result);
        EXPECT_EQ(count("shift"), shifts);
        EXPECT_EQ(count("shift_amount"), 0);
    }
}

TEST_F(ShiftFlowsTest, TwoOpeningsAtOnceGiveOneShift)
{
    closeHeldShift();
    // Both flows are started before either is waited for, so a check made only at the start could
    // let both through. The pointers stay in scope until both futures have finished, which keeps
    // the flow objects alive while they work.
    std::unique_ptr<IFlow> first(FlowFactory::create("open_shift", env.get(), services, {}));
    std::unique_ptr<IFlow> second(FlowFactory::create("open_shift", env.get(), services, {}));
    QFuture<QList<QJSValue>> a = first->run();
    QFuture<QList<QJSValue>> b = second->run();
    ASSERT_TRUE(waitUntil([&] { return a.isFinished() && b.isFinished(); }));
    // value(0) gives an undefined value for an empty list, so an unexpected result fails the
    // comparison below instead of reading past the end.
    const QList<QJSValue> results{a.result().value(0), b.result().value(0)};
    const QString refusal = QStringLiteral("Невозможно открыть смену!");
    // Either call may lose, so the refusals are added up: 1 + 0 and 0 + 1 both pass, while two
    // successes or two refusals do not.
    EXPECT_EQ(int(results[0].toString() == refusal) + int(results[1].toString() == refusal), 1);
    EXPECT_EQ(count("shift", "type = 'general' AND closed_at IS NULL"), 1);
}

TEST_F(ShiftFlowsTest, ClosingClosesPersonalShiftsAndWritesAmountsOnce)
{
    // Two shifts are open, for different users, and a third is already closed. Closing the general
    // shift must reach both open ones whoever owns them and leave the earlier closing time of the
    // third as it was.
    const Shift open8 = addPersonal(8, 1, nowSecs() - 100);
    const Shift open7 = addPersonal(UserId, 1, nowSecs() - 90);
    const Shift closed = addPersonal(8, 2, nowSecs() - 80, nowSecs() - 70);
    // The terminal holds its own user's shift, so the test can also check that the held copy is
    // closed along with the row.
    env->personalShift.setValue(open7);

    const QJsonObject args{{"close_date", 1700000000}, {"comment", "вечер"},
                           {"cash_balance_json", QJsonArray{QJsonObject{{"amount", 700}, {"legal_entity_id", 1}}}}};
    EXPECT_EQ(run("close_shift", args), QStringList({"null"}));
    const Shift closedGeneral = shift(general.uuid);
    EXPECT_EQ(closedGeneral.closed_at, 1700000000);
    EXPECT_EQ(closedGeneral.updated_at, 1700000000);
    EXPECT_EQ(closedGeneral.closed_amount, 700);
    EXPECT_EQ(closedGeneral.closed_comment, "вечер");
    for (const Shift& personal : {open8, open7}) {
        EXPECT_EQ(shift(personal.uuid).closed_at, 1700000000);
        // The general shift takes the closing date as its updated_at, but the personal shifts
        // closed with it keep the value they had.
        EXPECT_EQ(shift(personal.uuid).updated_at, personal.updated_at);
    }
    EXPECT_EQ(shift(closed.uuid).closed_at, closed.closed_at);
    EXPECT_EQ(count("shift_amount", "type = 'closed'"), 1);
    EXPECT_EQ(env->generalShift.value().closed_at, 1700000000);
    EXPECT_EQ(env->personalShift.value().closed_at, 1700000000);

    // Sent again: nothing is written twice.
    const qint64 outboxRows = count("sync");
    // The repeat answers just like the first run and does not refuse, so a sender that missed the
    // first answer gets the normal one. The unchanged counts of amounts and outbox rows show that
    // it wrote nothing.
    EXPECT_EQ(run("close_shift", args), QStringList({"null"}));
    EXPECT_EQ(count("shift_amount", "type = 'closed'"), 1);
    EXPECT_EQ(count("sync"), outboxRows);
}

TEST_F(ShiftFlowsTest, ClosingRefusals)
{
    insertRow("order", {{"uuid", "o12"}, {"number", "12"}, {"shift_uuid", general.uuid}, {"is_paid", 0}});
    insertRow("order", {{"uuid", "o15"}, {"number", "15"}, {"shift_uuid", general.uuid}, {"is_paid", 0}});
    // The receipts go in for o15 first, yet the message must read "12, 15", so the order numbers
    // are not listed in the order the receipts were added. Both orders are unpaid as well at this
    // point, which shows that unpaid receipts are reported ahead of open orders.
    for (const char* order : {"o15", "o12"})
        insertRow("receipt", {{"uuid", newUuid()}, {"order_uuid", order}, {"shift_uuid", general.uuid}, {"type", "full"},
                              {"is_paid", 0}});
    EXPECT_EQ(run("close_shift"), QStringList({"Невозможно закрыть смену", "Не оплачены чеки в заказах: 12, 15"}));
    exec("UPDATE receipt SET is_paid = 1");
    EXPECT_EQ(run("close_shift"), QStringList({"Невозможно закрыть смену", "Не закрыты заказы: 12, 15"}));
    exec("UPDATE `order` SET is_paid = 1");
    EXPECT_EQ(run("close_shift", {{"user_id", 99}}), QStringList({"Пользователь не найден", ""}));
    // An empty Shift means that no general shift is held. The row in the table is still open, so
    // this refusal rests on the held value alone.
    env->generalShift.setValue(Shift());
    EXPECT_EQ(run("close_shift"), QStringList({"Невозможно закрыть смену", "Общая смена еще не открыта"}));
    // None of the refused closings may leave a trace: the row stays open and nothing is queued for
    // sync.
    EXPECT_EQ(shift(general.uuid).closed_at, 0);
    EXPECT_EQ(count("sync"), 0);
}

TEST_F(ShiftFlowsTest, PersonalShiftNumbersAndUsers)
{
    // User 8 already has a closed shift with number 4, so the next one is 5. The terminal's user
    // has none and starts at 1, because personal shifts are numbered separately for each user.
    addPersonal(8, 4, nowSecs() - 500, nowSecs() - 400);
    const User peer = user(8);
    struct Case
    {
        const char* name;
        QJsonObject args;
        // A null peer makes the flow run for the terminal's own user.
        const User* peer;
        int userId;
        int number;
    };
    const Case cases[] = {
        {"peer's next number", {{"open_date", 1700000000}, {"uuid", "p8"}}, &peer, 8, 5},
        {"own first shift", {{"uuid", "p7"}}, nullptr, UserId, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString uuid = c.args.value("uuid").toString();
        QJsonObject args = c.args;
        args.insert("uuid", uuid);
        EXPECT_EQ(run("open_personal_shift", args, c.peer), QStringList({"null"}));
        const Shift opened = shift(uuid);
        EXPECT_EQ(opened.user_id, c.userId);
        EXPECT_EQ(opened.number, c.number);
        EXPECT_EQ(opened.parent_uuid, general.uuid);
        // The outbox row must carry the user the shift was opened for, so a peer's shift is not
        // attributed to the terminal's user.
        QList<int> authors;
        outbox("shift", uuid, &authors);
        EXPECT_EQ(authors, QList<int>{c.userId});
    }
    // The terminal holds its own user's personal shift only.
    EXPECT_EQ(env->personalShift.value().user_id, UserId);
    EXPECT_EQ(shift("p8").created_at, 1700000000);

    // Each user one open shift at a time, whoever else has one.
    EXPECT_EQ(run("open_personal_shift", {}, &peer),
              QStringList({"Невозможно открыть личную смену!", "Личная смена уже открыта"}));
    // User 8 and the terminal's user both have an open shift by now, and user 9 is still accepted,
    // so the check looks at the user named in the arguments. The given number 9 is used as it
    // stands.
    EXPECT_EQ(run("open_personal_shift", {{"user_id", 9}, {"number", 9}, {"uuid", "p9"}}), QStringList({"null"}));
    EXPECT_EQ(shift("p9").number, 9);

    // A personal shift belongs to an open general one. User 10 was given no shift above, so the
    // closed parent is what causes this refusal.
    closeHeldShift();
    EXPECT_EQ(run("open_personal_shift", {{"user_id", 10}}),
              QStringList({"Невозможно открыть личную смену!", "Общая смена еще не открыта"}));
}

TEST_F(ShiftFlowsTest, ClosingPersonalShifts)
{
    const User peer = user(8);
    const Shift peers = addPersonal(8, 1, nowSecs() - 100);
    const Shift own = addPersonal(UserId, 1, nowSecs() - 90);
    // The terminal holds its own shift while the peer closes another, so the test can show that
    // the held value is not replaced by the peer's shift.
    env->personalShift.setValue(own);

    // The peer's own open shift by default; the terminal's shift stays open.
    EXPECT_EQ(run("close_personal_shift", {{"close_date", 1700000000}}, &peer), QStringList());
    EXPECT_EQ(shift(peers.uuid).closed_at, 1700000000);
    EXPECT_EQ(shift(own.uuid).closed_at, 0);
    EXPECT_TRUE(env->personalShift.value().isOpen());
    // Nothing open for the peer any more.
    EXPECT_EQ(run("close_personal_shift", {}, &peer),
              QStringList({"Невозможно закрыть личную смену!", "Личная смена еще не открыта"}));
    // A uuid that matches nothing must not fall back to the caller's own shift, which is still
    // open here and would otherwise be closed by mistake.
    EXPECT_EQ(run("close_personal_shift", {{"uuid", "no-such-shift"}}),
              QStringList({"Невозможно закрыть личную смену!", "Личная смена еще не открыта"}));
    // The terminal's own shift by default.
    EXPECT_EQ(run("close_personal_shift", {{"close_date", 1700000001}}), QStringList());
    EXPECT_EQ(shift(own.uuid).closed_at, 1700000001);
    // Closed on its own, a personal shift takes the closing date as its updated_at, unlike one
    // closed together with the general shift.
    EXPECT_EQ(shift(own.uuid).updated_at, 1700000001);
    EXPECT_FALSE(env->personalShift.value().isOpen());
}

} // namespace
