/*
 * Drives the flows that create, attach, detach, spill, edit and delete kegs. Besides the keg row
 * itself, the tests read the keg_action log, the signalled tables and the sync outbox. The rules
 * checked here are that a tap holds one keg that is not deleted, that a keg is opened once, and
 * that its used quantity stays between zero and its volume. Cases in a table share one store and
 * run in order, so a later case often depends on what an earlier one left behind.
 */
#include "waiterflowsfixture.h"

#include "entities/keg.h"
#include "entities/kegaction.h"


using namespace waiterflows;

namespace {

class KegFlowsTest : public WaiterFlowsTest
{
protected:
    void SetUp() override
    {
        WaiterFlowsTest::SetUp();
        // Only nomenclature 20 has the specification of a keg. Menu 11 leads to a plain product
        // and menu 12 to nomenclature 99, which is not stored, so each menu position reaches a
        // different answer in create_keg_flow.
        insertRow("nomenclature", {{"id", 20}, {"name", "Пиво"}, {"sale_specification", "keg_alcohol"},
                                   {"created_at", 1}, {"updated_at", 1}});
        insertRow("nomenclature", {{"id", 21}, {"name", "Квас"}, {"sale_specification", "simple"},
                                   {"created_at", 1}, {"updated_at", 1}});
        addMenu(10, 300, {{"nomenclature_id", 20}});
        addMenu(11, 100, {{"nomenclature_id", 21}});
        addMenu(12, 100, {{"nomenclature_id", 99}});
        // The pointer tap + 1 skips the letter, so "t1" gets the name "Кран 1".
        for (const char* tap : {"t1", "t2", "t3"})
            insertRow("tap", {{"id", tap}, {"name", QStringLiteral("Кран %1").arg(QString::fromLatin1(tap + 1))}});
    }

    Keg keg(const QString& uuid) { return logic->keg(uuid).keg().result(); }
    // A keg stored as the flows would leave it.
    Keg addKeg(const QVariantMap& fields)
    {
        Keg row;
        row.uuid = newUuid();
        row.menu_id = 10;
        row.nomenclature_id = 20;
        row.quantity = 30;
        row.created_at = nowSecs() - 100;
        row.updated_at = row.created_at;
        apply(row, fields);
        insert(row);
        return row;
    }
    // Gives the uuid of the new keg, or an empty string if the flow refused or the number of kegs
    // did not grow by exactly one. The flow does not return the uuid, so it is taken from the row
    // with the highest rowid.
    QString created(const QJsonObject& args)
    {
        const qint64 before = count("keg");
        const QStringList result = run("create_keg_flow", args);
        if (!result.isEmpty() || count("keg") != before + 1)
            return QString();
        return scalar("SELECT uuid FROM keg ORDER BY rowid DESC LIMIT 1").toString();
    }
    // Lists the keg's log as "type:tap:quantity" in the order of insertion. A NULL tap shows as an
    // empty middle part, as in "detach::0".
    QStringList actions(const QString& kegUuid)
    {
        QStringList list;
        QSqlQuery query(store.db());
        query.prepare("SELECT type, IFNULL(tap_id, ''), quantity FROM keg_action WHERE keg_uuid = ? ORDER BY rowid");
        query.addBindValue(kegUuid);
        query.exec();
        while (query.next())
            list << QStringLiteral("%1:%2:%3").arg(query.value(0).toString(), query.value(1).toString(),
                                                   query.value(2).toString());
        return list;
    }
};

TEST_F(KegFlowsTest, Create)
{
    const Keg deletedOnT3 = addKeg({{"tap_id", "t3"}, {"deleted_at", 5}});
    struct Case
    {
        const char* name;
        QJsonObject args;
        QStringList result;
    };
    // The order matters: t1 counts as taken only because the case before put a keg on it. On t3
    // the deleted keg does not block a new one.
    const Case cases[] = {
        {"unknown tap", {{"menu_id", 10}, {"tap_id", "t9"}}, {"Кран не найден", ""}},
        {"no nomenclature", {{"menu_id", 12}}, {"Номенклатура не найден", ""}},
        {"not a keg", {{"menu_id", 11}}, {"Номенклатура не является кегой", ""}},
        {"on t1", {{"menu_id", 10}, {"quantity", 50}, {"tap_id", "t1"}}, {}},
        {"t1 taken", {{"menu_id", 10}, {"tap_id", "t1"}}, {"К крану уже подключена кега", ""}},
        {"t3 holds only a deleted keg", {{"menu_id", 10}, {"tap_id", "t3"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = count("keg");
        EXPECT_EQ(run("create_keg_flow", c.args), c.result);
        EXPECT_EQ(count("keg"), before + (c.result.isEmpty() ? 1 : 0));
    }
    Q_UNUSED(deletedOnT3)

    signalled.clear();
    const QString loose = created({{"menu_id", 10}, {"quantity", 30.5}, {"expired_at", 1700000000}, {"rotted_at", 0},
                                   {"markcode", "0104600"}, {"rr_status", "ok"}});
    ASSERT_FALSE(loose.isEmpty());
    const Keg row = keg(loose);
    // A fractional quantity reads as 0 on creation. expired_at gets 86399 seconds, a day less one,
    // added: 1700000000 becomes 1700086399. A date of 0 means none and stays 0.
    EXPECT_EQ(row.quantity, 0.0);
    EXPECT_EQ(row.opened_at, 0);
    EXPECT_EQ(row.expired_at, 1700086399);
    EXPECT_EQ(row.rotted_at, 0);
    EXPECT_EQ(row.nomenclature_id, 20);
    EXPECT_EQ(row.created_by, UserId);
    // A keg created without a tap is not opened and logs no action, yet keg_action is still
    // signalled. One created on a tap is opened at once and logs its attach.
    EXPECT_TRUE(actions(loose).isEmpty());
    EXPECT_EQ(signalledTables(), QSet<QString>({"keg", "keg_action"}));
    EXPECT_EQ(keysOf(outbox("keg", loose).value(0)),
              keys({"menu_id", "nomenclature_id", "markcode", "rr_status", "rr_description", "quantity", "used_quantity",
                    "tap_id", "produced_at", "opened_at", "expired_at", "rotted_at", "created_by"}));

    const QString onTap = scalar("SELECT uuid FROM keg WHERE tap_id = 't1'").toString();
    EXPECT_NE(keg(onTap).opened_at, 0);
    EXPECT_EQ(actions(onTap), QStringList({"attach:t1:0"}));
}

TEST_F(KegFlowsTest, AttachOpensOnceAndNeedsAFreeTap)
{
    const qint64 later = nowSecs() + 3600;
    const Keg loose = addKeg({});
    const Keg onT2 = addKeg({{"tap_id", "t2"}, {"opened_at", 100}, {"rotted_at", 200}});
    const Keg other = addKeg({});
    struct Case
    {
        const char* name;
        QJsonObject args;
        QStringList result;
    };
    // The refused cases must leave the loose keg free, or "first attach" would fail. That attach
    // then fills t1, which is what the last case runs into.
    const Case cases[] = {
        {"no rotted_at", {{"keg_uuid", loose.uuid}, {"tap_id", "t1"}}, {"Некоректный срок годности после открытия", ""}},
        {"rotted_at past", {{"keg_uuid", loose.uuid}, {"tap_id", "t1"}, {"rotted_at", nowSecs() - 1}},
         {"Некоректный срок годности после открытия", ""}},
        {"unknown tap", {{"keg_uuid", loose.uuid}, {"tap_id", "t9"}, {"rotted_at", later}}, {"Неудалось найти кран", ""}},
        {"unknown keg", {{"keg_uuid", "nope"}, {"tap_id", "t1"}, {"rotted_at", later}}, {"Неудалось найти кег", ""}},
        {"keg on another tap", {{"keg_uuid", onT2.uuid}, {"tap_id", "t1"}, {"rotted_at", later}},
         {"Кег уже присоединина к крану Кран 1", ""}},
        {"tap taken", {{"keg_uuid", loose.uuid}, {"tap_id", "t2"}, {"rotted_at", later}}, {"К крану уже подключена кега", ""}},
        {"first attach", {{"keg_uuid", loose.uuid}, {"tap_id", "t1"}, {"rotted_at", later}}, {}},
        {"tap now taken", {{"keg_uuid", other.uuid}, {"tap_id", "t1"}, {"rotted_at", later}}, {"К крану уже подключена кега", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("attach_keg_flow", c.args), c.result);
    }
    Keg attached = keg(loose.uuid);
    EXPECT_EQ(attached.tap_id, "t1");
    EXPECT_NE(attached.opened_at, 0);
    EXPECT_EQ(attached.rotted_at, later); // no day added here
    EXPECT_EQ(actions(loose.uuid), QStringList({"attach:t1:0"}));

    // Detached and attached again: opened once, dates kept.
    EXPECT_EQ(run("detach_keg_flow", {{"keg_uuid", loose.uuid}}), QStringList());
    // An opened keg keeps its first dates, so the later + 99 sent here is ignored and only the tap
    // changes.
    EXPECT_EQ(run("attach_keg_flow", {{"keg_uuid", loose.uuid}, {"tap_id", "t3"}, {"rotted_at", later + 99}}),
              QStringList());
    const Keg again = keg(loose.uuid);
    EXPECT_EQ(again.opened_at, attached.opened_at);
    EXPECT_EQ(again.rotted_at, later);
    EXPECT_EQ(actions(loose.uuid), QStringList({"attach:t1:0", "detach:t1:0", "attach:t3:0"}));
    // A keg on no tap is detached all the same.
    EXPECT_EQ(run("detach_keg_flow", {{"keg_uuid", other.uuid}}), QStringList());
    EXPECT_EQ(actions(other.uuid), QStringList({"detach::0"}));
}

TEST_F(KegFlowsTest, SpillNeverTakesMoreThanIsLeftNorLessThanNothing)
{
    const Keg row = addKeg({{"quantity", 30.0}, {"used_quantity", 10.0}, {"tap_id", "t1"}});
    struct Case
    {
        const char* name;
        QJsonValue quantity;
        QStringList result;
        double used;
    };
    // 20 of 30 are left at the start, so 20.5 is too much, and -10.5 would bring the used 10 to
    // -0.5. A negative quantity within that limit gives volume back: 10 - 4 = 6, then 6 + 0.5 =
    // 6.5, and 23.5 reaches exactly 30. Fractions count here, unlike on creation.
    const Case cases[] = {
        {"more than is left", 20.5, {"Нельзя списать больше, чем осталось"}, 10.0},
        {"below nothing", -10.5, {"Объем кеги не может стать отрицательным"}, 10.0},
        {"a correction", -4.0, {}, 6.0},
        {"a fraction", 0.5, {}, 6.5},
        {"the whole rest", 23.5, {}, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the log line of an accepted spill cannot be mistaken for
        // one of a refused case.
        LogCapture log;
        EXPECT_EQ(run("spill_keg_flow", {{"keg_uuid", row.uuid}, {"quantity", c.quantity}}), c.result);
        EXPECT_DOUBLE_EQ(keg(row.uuid).used_quantity, c.used);
        if (!c.result.isEmpty()) {
            EXPECT_FALSE(log.contains("[FLOW][SPILLKEG]"));
        }
    }
    // Only the three accepted spills are logged, and without a tap although the keg is on t1.
    EXPECT_EQ(actions(row.uuid), QStringList({"spill::-4", "spill::0.5", "spill::23.5"}));
    EXPECT_EQ(run("spill_keg_flow", {{"keg_uuid", "nope"}, {"quantity", 1}}), QStringList({"Неудалось найти кегу"}));
    EXPECT_EQ(keysOf(outbox("keg_action", scalar("SELECT uuid FROM keg_action LIMIT 1").toString()).value(0)),
              keys({"keg_uuid", "type", "quantity", "receipt_item_uuid", "created_by"}));
}

TEST_F(KegFlowsTest, EditKeepsDatesSentBackAndNeedsAFreeTap)
{
    const Keg row = addKeg({{"tap_id", "t1"}, {"expired_at", 1700086399}, {"rotted_at", 1700172799}, {"used_quantity", 3.0}});
    addKeg({{"tap_id", "t2"}});
    QJsonObject args{{"keg_uuid", row.uuid}, {"menu_id", 10},           {"quantity", 40},
                     {"tap_id", "t1"},       {"expired_at", 1700086399}, {"rotted_at", 1700200000}};
    // In the first round rotted_at differs from the stored value, so it is a new date and gets a
    // day less one second: 1700200000 + 86399 = 1700286399. In the second round it equals the
    // stored value and is kept. Without that comparison each save would move the date on by
    // another day. The keg's own tap t1 does not count as taken.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(run("edit_keg_flow", args), QStringList());
        const Keg edited = keg(row.uuid);
        EXPECT_EQ(edited.expired_at, 1700086399);
        EXPECT_EQ(edited.rotted_at, 1700286399);
        EXPECT_EQ(edited.quantity, 40.0);
        EXPECT_EQ(edited.used_quantity, 3.0);
        args.insert("rotted_at", 1700286399); // sent back as stored
    }
    args.insert("tap_id", "t2");
    EXPECT_EQ(run("edit_keg_flow", args), QStringList({"К крану уже подключена кега", ""}));
    EXPECT_EQ(keg(row.uuid).tap_id, "t1");
    EXPECT_EQ(run("edit_keg_flow", {{"keg_uuid", "nope"}}), QStringList({"Кега не найдена", ""}));
    EXPECT_TRUE(actions(row.uuid).isEmpty());
}

TEST_F(KegFlowsTest, DeleteFreesTheTap)
{
    const Keg row = addKeg({{"tap_id", "t1"}});
    EXPECT_EQ(run("delete_keg_flow", {{"keg_uuid", row.uuid}}), QStringList());
    EXPECT_NE(keg(row.uuid).deleted_at, 0);
    // The deleted keg keeps its tap_id. The tap is free because deleted kegs are not counted, so a
    // search for the keg on a tap has to leave them out.
    EXPECT_EQ(keg(row.uuid).tap_id, "t1");
    EXPECT_EQ(run("delete_keg_flow", {{"keg_uuid", "nope"}}), QStringList({"Не удалось найти кегу", ""}));
    EXPECT_EQ(run("create_keg_flow", {{"menu_id", 10}, {"tap_id", "t1"}}), QStringList());
}

TEST_F(KegFlowsTest, FailedWritesAndAFailedBeginLeaveNothing)
{
    const Keg row = addKeg({});
    // The trigger makes the log insert fail inside the flow. The keg must then have no tap and the
    // outbox no row, which holds only if the keg, its action and the sync rows are written in one
    // transaction.
    exec("CREATE TRIGGER refuse_actions BEFORE INSERT ON keg_action BEGIN SELECT RAISE(ABORT, 'no actions'); END");
    // rotted_at lies in the future so that the call passes the date check and gets as far as
    // writing.
    const QStringList failed = run("attach_keg_flow", {{"keg_uuid", row.uuid}, {"tap_id", "t1"}, {"rotted_at", nowSecs() + 60}});
    ASSERT_EQ(failed.size(), 2);
    EXPECT_TRUE(failed.join(' ').contains("no actions"));
    EXPECT_TRUE(keg(row.uuid).tap_id.isEmpty());
    EXPECT_EQ(count("sync"), 0);
    exec("DROP TRIGGER refuse_actions");

    // Another connection holds the write lock past the busy timeout: the
    // flow's BEGIN fails, and the flow says so instead of writing without
    // a transaction.
    TempStore::WriteHold hold(store);
    ASSERT_TRUE(hold.held());
    const QStringList result = run("delete_keg_flow", {{"keg_uuid", row.uuid}});
    hold.release();
    EXPECT_EQ(result.size(), 2);
    EXPECT_EQ(keg(row.uuid).deleted_at, 0);
    EXPECT_EQ(count("sync"), 0);
}

} // namespace
