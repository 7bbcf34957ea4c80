/*
 * Runs the favourite and stop-list flows against a small seeded menu and checks what each run
 * leaves behind: the stored row, the loaded menu model, the outbox rows and the signalled tables.
 * A flow is started by its key through run(), which gives an empty list on success here and a
 * title with a description on refusal; the rows are then read again through menu().
 */
#include "waiterflowsfixture.h"

#include "entities/menu.h"

using namespace waiterflows;

namespace {

class MenuFlowsTest : public WaiterFlowsTest
{
protected:
    void SetUp() override
    {
        WaiterFlowsTest::SetUp();
        addMenu(1, 100);
        // Only this item starts out stopped, so a single toggle call can be seen stopping item 1
        // and freeing item 2.
        addMenu(2, 200, {{"is_stopped", 1}, {"stopped_comment", "нет"}, {"stopped_by", 3}, {"stopped_at", 50}});
        addMenu(3, 300);
        // The load is asynchronous, and the favourite test reads the model by id, so setup waits
        // for it to finish.
        const QFuture<void> load = env->menuModel.update();
        ASSERT_TRUE(waitUntil([&] { return load.isFinished(); }));
    }
    Menu menu(int id) { return logic->menu(id).menu().result(); }
};

TEST_F(MenuFlowsTest, FavouriteToggles)
{
    addUser(8, AllRights);
    reloadUsers();
    const User peer = user(8);
    // Taken before the run, this gives favorite_at a lower bound without relying on the exact
    // second.
    const qint64 before = nowSecs();
    EXPECT_EQ(run("change_favorite_menu_flow", {{"menu_id", 1}}, &peer), QStringList());
    Menu row = menu(1);
    EXPECT_TRUE(row.is_favorite);
    EXPECT_GE(row.favorite_at, before);
    EXPECT_EQ(row.favorite_by, 8);
    // The menu list holds the committed row when the table is signalled.
    EXPECT_TRUE(env->menuModel.getById(1).is_favorite);
    EXPECT_TRUE(signalledTables().contains("menu"));
    QList<int> authors;
    const QList<QJsonObject> rows = outbox("menu", row.uuid, &authors);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(keysOf(rows.first()), keys({"is_favorite", "favorite_by", "favorite_at"}));
    EXPECT_EQ(authors, QList<int>{8});

    // Run without a peer, the flow clears the mark although user 8 had set it.
    EXPECT_EQ(run("change_favorite_menu_flow", {{"menu_id", 1}}), QStringList());
    row = menu(1);
    EXPECT_FALSE(row.is_favorite);
    EXPECT_EQ(row.favorite_at, 0);
    // The entity reads the cleared time as 0, so the columns are queried directly to tell NULL
    // from a stored zero.
    EXPECT_EQ(scalar("SELECT favorite_by IS NULL AND favorite_at IS NULL FROM menu WHERE id = 1").toInt(), 1);
    EXPECT_EQ(outbox("menu", row.uuid).last().value("favorite_by"), QJsonValue(QJsonValue::Null));

    EXPECT_EQ(run("change_favorite_menu_flow", {}), QStringList({"Позиция меню не найдена", ""}));
}

TEST_F(MenuFlowsTest, StopListTogglesEachItemInOneTransaction)
{
    EXPECT_EQ(run("change_stop_list_menu_flow", {{"menu_ids", QJsonArray{1, 2}}, {"comment", "закончилось"}}),
              QStringList());
    const Menu stopped = menu(1);
    const Menu freed = menu(2);
    EXPECT_TRUE(stopped.is_stopped);
    EXPECT_EQ(stopped.stopped_comment, "закончилось");
    EXPECT_EQ(stopped.stopped_by, UserId);
    EXPECT_FALSE(freed.is_stopped);
    EXPECT_TRUE(freed.stopped_comment.isEmpty());
    EXPECT_EQ(freed.stopped_at, 0);
    EXPECT_EQ(stopped.updated_at, freed.updated_at);

    // A position that does not exist fails the whole list.
    signalled.clear();
    // Item 3 exists and is listed ahead of 404, so finding it unstopped shows that a valid item is
    // not kept when a later one fails.
    EXPECT_EQ(run("change_stop_list_menu_flow", {{"menu_ids", QJsonArray{3, 404}}}),
              QStringList({"Позиция меню не найдена", ""}));
    EXPECT_FALSE(menu(3).is_stopped);
    EXPECT_TRUE(signalled.isEmpty());

    // Nothing listed: nothing written, nothing signalled.
    const qint64 rows = count("sync");
    EXPECT_EQ(run("change_stop_list_menu_flow", {}), QStringList());
    EXPECT_EQ(count("sync"), rows);
    EXPECT_TRUE(signalled.isEmpty());
}

TEST_F(MenuFlowsTest, SupportModeWritesTheRowsOnly)
{
    env->syncModel.setSupportMode(true);
    EXPECT_EQ(run("change_favorite_menu_flow", {{"menu_id", 3}}), QStringList());
    EXPECT_TRUE(menu(3).is_favorite);
    EXPECT_EQ(count("sync"), 0);
}

} // namespace
