// The rows the cook sees and the status flow that a tap on a row runs: one
// grouping rule for both, and rows that keep their places after a tap.
#include "shelltestsupport.h"

#include "appcore/appservices.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "pages/viewmodelbase.h"
#include "pages/departamentpage/models/sqldeparmentitemsmodel.h"
#include "pages/orderspage/models/sqlorderitemsmodel.h"
#include "pages/receiptitemspage/models/sqlreceiptitemsmodel.h"
#include "repos/logicservice.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <functional>
#include <memory>

namespace {

class KitchenRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellStore::openShift(env);
        ShellStore::setTerminal(env, true, true);
        services.logicService = &logic;
        store.exec("INSERT INTO department (id, name, color, created_at) VALUES (1, 'Горячий цех', '#ff0000', 1)");
        store.exec("INSERT INTO `order` (uuid, shift_uuid, number, status, is_paid, created_at)"
                   " VALUES ('o1', ?, '1', 'created', 1, 10), ('o2', ?, '2', 'created', 1, 10)",
                   {ShellStore::ShiftUuid, ShellStore::ShiftUuid});
        store.exec("INSERT INTO receipt (uuid, shift_uuid, order_uuid, type)"
                   " VALUES ('r1', ?, 'o1', 'sale'), ('r2', ?, 'o2', 'sale')",
                   {ShellStore::ShiftUuid, ShellStore::ShiftUuid});
    }

    // A menu position of department 1 whose nomenclature has the sale kind
    // (a null QVariant: NULL).
    void addDish(int menuId, const QVariant& saleKind, bool bulk = false)
    {
        store.exec("INSERT INTO nomenclature (id, uuid, name, sale_specification, created_at, updated_at)"
                   " VALUES (?, ?, 'n', ?, 1, 1)",
                   {menuId, QStringLiteral("n%1").arg(menuId), saleKind});
        store.exec("INSERT INTO menu (id, uuid, name, department_id, nomenclature_id, is_bulk, price, is_active,"
                   " is_free_price, sort_position, measurement, created_at, updated_at)"
                   " VALUES (?, ?, ?, 1, ?, ?, 100, 1, 0, 0, 'шт', 1, 1)",
                   {menuId, QStringLiteral("m%1").arg(menuId), QStringLiteral("Блюдо %1").arg(menuId), menuId,
                    bulk ? 1 : 0});
    }
    void addItem(const QString& uuid, const QString& receipt, int menuId, qint64 createdAt = 100,
                 const QVariant& comment = QVariant())
    {
        store.exec("INSERT INTO receipt_item (uuid, receipt_uuid, menu_id, quantity, status, in_work, created_at,"
                   " updated_at, comment) VALUES (?, ?, ?, 1, 'pending', 1, ?, ?, ?)",
                   {uuid, receipt, menuId, createdAt, createdAt, comment});
    }

    // A tap on a row: the status flow for the row's item, as the screens run it.
    void tap(const QString& itemUuid)
    {
        std::unique_ptr<IFlow> flow(
            FlowFactory::create(QStringLiteral("receipt_item_status"), &env, services, {{"uuid", itemUuid}}));
        QFuture<QList<QJSValue>> done = flow->run();
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }, 30000));
        ASSERT_TRUE(done.result().isEmpty()) << done.result().value(0).toString().toStdString();
        QCoreApplication::processEvents(); // the table signal, queued after the commit
    }

    QStringList statusesOfMenu(int menuId)
    {
        QStringList statuses;
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT status FROM receipt_item WHERE menu_id = ? ORDER BY uuid"));
        query.addBindValue(menuId);
        query.exec();
        while (query.next())
            statuses << query.value(0).toString();
        return statuses;
    }

    void load(ViewModelBase& model)
    {
        if (model.queriesStarted() == 0)
            model.update();
        ASSERT_TRUE(settle(model, 30000));
        ASSERT_FALSE(model.lastLoadFailed());
    }

    static QStringList column(const QAbstractItemModel& model, int role)
    {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row, 0), role).toString();
        return values;
    }

    ShellStore store;
    AppEnv env;
    LogicService logic{&env};
    AppServices services;
};

} // namespace

// A dish whose sale kind is NULL or "simple" is a plain dish: the screens show
// its items in one row and one tap moves exactly that row; a dish that stands
// alone (an empty sale kind too) shows one row per item and a tap moves one.
TEST_F(KitchenRowsTest, OneTapMovesExactlyTheItemsOfTheRowItWasMadeOn)
{
    struct Case
    {
        const char* name;
        QVariant saleKind;
        bool bulk;
        int rows; // rows of the dish on the screen
    };
    const QList<Case> cases = {
        {"sale kind NULL", QVariant(), false, 1},
        {"sale kind empty", QStringLiteral(""), false, 2},
        {"sale kind simple", QStringLiteral("simple"), false, 1},
        {"sale kind cigarette", QStringLiteral("cigarette"), false, 2},
        {"sold by weight", QStringLiteral("simple"), true, 2},
    };
    int menuId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++menuId;
        addDish(menuId, c.saleKind, c.bulk);
        addItem(QStringLiteral("a%1").arg(menuId), "r1", menuId);
        addItem(QStringLiteral("b%1").arg(menuId), "r1", menuId);
        addItem(QStringLiteral("c%1").arg(menuId), "r2", menuId); // another order: always a row of its own

        SqlReceiptItemsModel screen(&env);
        load(screen);
        // The rows of the dish in order 1.
        QList<int> rows;
        for (int row = 0; row < screen.rowCount(); ++row) {
            const QModelIndex index = screen.index(row);
            if (screen.data(index, SqlReceiptItemsModel::MenuIdRole).toInt() == menuId
                && screen.data(index, SqlReceiptItemsModel::ReceiptUuidRole).toString() == QLatin1String("r1"))
                rows << row;
        }
        ASSERT_EQ(rows.size(), c.rows);
        const QModelIndex tapped = screen.index(rows.first());
        const int inRow = screen.data(tapped, SqlReceiptItemsModel::QuantityRole).toInt();

        tap(screen.data(tapped, SqlReceiptItemsModel::UuidRole).toString());

        const QStringList statuses = statusesOfMenu(menuId);
        EXPECT_EQ(statuses.count(QStringLiteral("preparing")), inRow) << statuses.join(' ').toStdString();
        EXPECT_EQ(statuses.last(), QStringLiteral("pending")); // the item of order 2 ("c...") stays
        ASSERT_TRUE(settle(screen, 30000));
        // The row did not split: the moved items make the same rows as before.
        int preparingRows = 0;
        for (int row = 0; row < screen.rowCount(); ++row) {
            const QModelIndex index = screen.index(row);
            if (screen.data(index, SqlReceiptItemsModel::MenuIdRole).toInt() == menuId
                && screen.data(index, SqlReceiptItemsModel::StatusRole).toString() == QLatin1String("preparing")) {
                ++preparingRows;
                EXPECT_EQ(screen.data(index, SqlReceiptItemsModel::QuantityRole).toInt(), inRow);
            }
        }
        EXPECT_EQ(preparingRows, 1);
    }
}

// Cards keep their places after a tap: items created in the same second are
// ordered by a key that a status change does not touch (the store rewrites
// the item's row on every change), in every list and in both modes.
TEST_F(KitchenRowsTest, RowsKeepTheirPlacesAfterAStatusChange)
{
    for (int menuId = 21; menuId <= 26; ++menuId)
        addDish(menuId, QStringLiteral("simple"));
    // Six dishes of one second across two orders, inserted out of key order.
    const QList<std::pair<QString, int>> items = {{"f", 21}, {"c", 22}, {"e", 23}, {"a", 24}, {"d", 25}, {"b", 26}};
    for (const auto& [uuid, menu] : items)
        addItem(uuid, menu % 2 ? QStringLiteral("r1") : QStringLiteral("r2"), menu);

    struct List
    {
        const char* name;
        std::function<ViewModelBase*()> make;
        int uuidRole;
        int statusRole;
    };
    const QList<List> lists = {
        {"receipt items", [this] { return new SqlReceiptItemsModel(&env); }, SqlReceiptItemsModel::UuidRole,
         SqlReceiptItemsModel::StatusRole},
        {"department items", [this] { return new SqlDeparmentItemsModel(1, &env); }, SqlDeparmentItemsModel::UuidRole,
         SqlDeparmentItemsModel::StatusRole},
        {"order items", [this] { return new SqlOrderItemsModel(&env, QStringLiteral("o1")); },
         SqlOrderItemsModel::UuidRole, SqlOrderItemsModel::StatusRole},
    };
    for (const bool grouped : {true, false}) {
        ShellStore::setTerminal(env, grouped, true);
        for (const List& list : lists) {
            SCOPED_TRACE(std::string(list.name) + (grouped ? " grouped" : " plain"));
            store.exec("UPDATE receipt_item SET status = 'pending'");
            std::unique_ptr<ViewModelBase> model(list.make());
            load(*model);
            const QStringList before = column(*model, list.uuidRole);
            ASSERT_GE(before.size(), 3);
            // Each tap moves one card a step; the cards stay where they were.
            for (const QString& uuid : {before.at(1), before.first(), before.last()}) {
                tap(uuid);
                ASSERT_TRUE(settle(*model, 30000));
                EXPECT_EQ(column(*model, list.uuidRole), before);
            }
            EXPECT_EQ(model->data(model->index(1, 0), list.statusRole).toString(), QStringLiteral("preparing"));
        }
    }
}

// A cook never loses a note: two portions of one dish in one order, one of
// them with an allergy note, are two cards on every page that groups, the
// note on its own card, and a tap on it moves that portion alone. Portions
// with the same note (or none, or an empty one) still make one card.
TEST_F(KitchenRowsTest, ItemsWithDifferentNotesAreNeverOneRow)
{
    const QString allergy = QStringLiteral("Аллергия на арахис");
    addDish(31, QStringLiteral("simple"));
    addItem("k1", "r1", 31, 100);
    addItem("k2", "r1", 31, 101, allergy);
    addDish(32, QStringLiteral("simple"));
    addItem("k3", "r1", 32, 100, allergy);
    addItem("k4", "r1", 32, 101, allergy);
    addDish(33, QStringLiteral("simple"));
    addItem("k5", "r1", 33, 100, QStringLiteral(""));
    addItem("k6", "r1", 33, 101);
    // Recipe change rows without the item's flag: the portion stands alone.
    addDish(34, QStringLiteral("simple"));
    addItem("k7", "r1", 34, 100);
    addItem("k8", "r1", 34, 101);
    store.exec("INSERT INTO receipt_item_recipe_change (uuid, receipt_item_uuid, quantity, created_at)"
               " VALUES ('ch8', 'k8', 1, 101)");

    struct List
    {
        const char* name;
        std::function<ViewModelBase*()> make;
        int uuidRole, nameRole, quantityRole, commentRole;
    };
    const QList<List> lists = {
        {"receipt items", [this] { return new SqlReceiptItemsModel(&env); }, SqlReceiptItemsModel::UuidRole,
         SqlReceiptItemsModel::MenuNameRole, SqlReceiptItemsModel::QuantityRole, SqlReceiptItemsModel::CommentRole},
        {"department items", [this] { return new SqlDeparmentItemsModel(1, &env); }, SqlDeparmentItemsModel::UuidRole,
         SqlDeparmentItemsModel::MenuNameRole, SqlDeparmentItemsModel::QuantityRole,
         SqlDeparmentItemsModel::CommentRole},
        {"order items", [this] { return new SqlOrderItemsModel(&env, QStringLiteral("o1")); },
         SqlOrderItemsModel::UuidRole, SqlOrderItemsModel::MenuNameRole, SqlOrderItemsModel::QuantityRole,
         SqlOrderItemsModel::CommentRole},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.name);
        store.exec("UPDATE receipt_item SET status = 'pending'");
        std::unique_ptr<ViewModelBase> model(list.make());
        load(*model);
        // Each card as "quantity name [comment]".
        QStringList cards;
        QString allergyCard;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            cards << QStringLiteral("%1 %2 [%3]").arg(model->data(index, list.quantityRole).toString(),
                                                      model->data(index, list.nameRole).toString(),
                                                      model->data(index, list.commentRole).toString());
            if (model->data(index, list.nameRole).toString() == QStringLiteral("Блюдо 31")
                && model->data(index, list.commentRole).toString() == allergy)
                allergyCard = model->data(index, list.uuidRole).toString();
        }
        cards.sort();
        EXPECT_EQ(cards, QStringList({"1 Блюдо 31 []", "1 Блюдо 31 [Аллергия на арахис]", "1 Блюдо 34 []",
                                      "1 Блюдо 34 []", "2 Блюдо 32 [Аллергия на арахис]", "2 Блюдо 33 []"}));
        ASSERT_EQ(allergyCard, QStringLiteral("k2")) << cards.join(", ").toStdString();
        tap(allergyCard);
        EXPECT_EQ(statusesOfMenu(31), QStringList({"pending", "preparing"}));
    }
}
