#include "repostore.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "entities/nomenclature.h"
#include "entities/order.h"
#include "entities/receipt.h"
#include "entities/receiptitem.h"
#include "exceptions/dbexception.h"
#include "logcapture.h"
#include "repos/entityrepo.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"
#include "repos/readmemo.h"
#include "repos/writetransaction.h"
#include "services/db/dbservice.h"
#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"

#include <QDeadlineTimer>
#include <QMetaProperty>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

class ReadersTest : public RepoStore
{
protected:
    void SetUp() override
    {
        RepoStore::SetUp();
        one.setMaxThreadCount(1);
    }

    // Runs the body on a pool of one thread, so that each call runs on the
    // statements the calls before it left prepared there.
    QStringList onOne(const std::function<QStringList()>& body)
    {
        QFuture<QStringList> future = QtConcurrent::run(&one, body);
        waitFor(future);
        return future.result();
    }

    // Runs the body on that thread with the connection's page cache emptied
    // first (as another connection's commit empties it): the number of pages
    // SQLite read meanwhile, then what the body gave.
    QStringList pagesReadBy(const std::function<QStringList()>& body)
    {
        return onOne([&] {
            sqlite3* db = SqliteStatement::handleOf(DbConnectionManager::instance()->database());
            if (!db)
                return QStringList{QStringLiteral("no connection")};
            sqlite3_db_release_memory(db);
            int before = 0;
            int after = 0;
            int highest = 0;
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &before, &highest, 0);
            const QStringList result = body();
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &after, &highest, 0);
            return QStringList{QString::number(after - before)} + result;
        });
    }

    LogicService logic{nullptr};
    QThreadPool one;
};

struct SingleRead
{
    const char* name;
    std::function<bool(LogicService&)> found; // the record's isValid()
};

// Every single-record reader, asked for a key that no row has.
QList<SingleRead> singleReads()
{
    const QString none = QStringLiteral("no-such-row");
    return {
        {"client", [=](LogicService& l) { return l.client(none).client().result().isValid(); }},
        {"discount", [](LogicService& l) { return l.discount(77).discount().result().isValid(); }},
        {"discountStep",
         [](LogicService& l) { return l.discountStep(0).discountStepByAmount(77, 1000).result().isValid(); }},
        {"kegAction", [=](LogicService& l) { return l.kegAction(none).kegAction().result().isValid(); }},
        {"keg", [=](LogicService& l) { return l.keg(none).keg().result().isValid(); }},
        {"menu", [](LogicService& l) { return l.menu(77).menu().result().isValid(); }},
        {"menuNomenclature", [](LogicService& l) { return l.menu(77).nomenclature().result().isValid(); }},
        {"menuKktPaymentObject", [](LogicService& l) { return l.menu(77).kktPaymentObject().result().isValid(); }},
        {"nomenclature", [](LogicService& l) { return l.nomenclature(77).nomenclature().result().isValid(); }},
        {"order", [=](LogicService& l) { return l.order(none).order().result().isValid(); }},
        {"orderTableBooking", [=](LogicService& l) { return l.order(none).tableBooking().result().isValid(); }},
        {"receiptItem", [=](LogicService& l) { return l.receiptItem(none).item().result().isValid(); }},
        {"receiptItemKegAction", [=](LogicService& l) { return l.receiptItem(none).kegAction().result().isValid(); }},
        {"receiptItemStatusAt",
         [=](LogicService& l) { return l.receiptItemStatusAt(none).itemStatusAt().result().isValid(); }},
        {"receipt", [=](LogicService& l) { return l.receipt(none).receipt().result().isValid(); }},
        {"receiptSearch",
         [=](LogicService& l) { return l.receipt(QString()).search(none, none, none).result().isValid(); }},
        {"receiptPayment", [=](LogicService& l) { return l.receiptPayment(none).receiptPayment().result().isValid(); }},
        {"recipeChange", [](LogicService& l) { return l.recipeChange(QString()).byId(77).result().isValid(); }},
        {"recipeChangeTo", [](LogicService& l) { return l.recipeChangeTo(77).recipeChangeTo().result().isValid(); }},
        {"recipe", [](LogicService& l) { return l.recipe(77).recipe().result().isValid(); }},
        {"shift", [=](LogicService& l) { return l.shiftByUuid(none).shift().result().isValid(); }},
        {"shiftPrevious", [=](LogicService& l) { return l.shiftByUuid(none).previosOrder(none).result().isValid(); }},
        {"shiftPersonal", [=](LogicService& l) { return l.shiftByUuid(none).personalByUserId(3).result().isValid(); }},
        {"shiftLastGeneral", [=](LogicService& l) { return l.shiftByUuid(none).lastGeneral().result().isValid(); }},
        {"tableBooking", [=](LogicService& l) { return l.tableBooking(none).tableBooking().result().isValid(); }},
        {"tap", [=](LogicService& l) { return l.tap(none).tap().result().isValid(); }},
        {"tapKeg", [=](LogicService& l) { return l.tap(none).keg().result().isValid(); }},
    };
}

// Every property of a gadget record, then the given base fields, as read.
template <class T>
QVariantList fieldsOf(const T& record, const QVariantList& base = {})
{
    QVariantList fields;
    const QMetaObject& meta = T::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        fields << meta.property(i).readOnGadget(&record);
    return fields + base;
}

// Fields equal in type, value and, for texts, in being null.
void expectSameFields(const QVariantList& actual, const QVariantList& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual.at(i).metaType(), expected.at(i).metaType());
        EXPECT_EQ(actual.at(i), expected.at(i));
        if (expected.at(i).typeId() == QMetaType::QString) {
            EXPECT_EQ(actual.at(i).toString().isNull(), expected.at(i).toString().isNull());
        }
    }
}

} // namespace

TEST_F(ReadersTest, NoRowGivesAnInvalidRecordNotAFailure)
{
    for (const SingleRead& read : singleReads()) {
        SCOPED_TRACE(read.name);
        bool found = true;
        EXPECT_NO_THROW(found = onWorker([&] { return read.found(logic); }));
        EXPECT_FALSE(found);
    }
}

TEST_F(ReadersTest, NoRowGivesEmptyListsAndStatedDefaults)
{
    onWorkerVoid([&] {
        EXPECT_TRUE(logic.client(QString()).clients().result().isEmpty());
        EXPECT_TRUE(logic.department(0).departments().result().isEmpty());
        EXPECT_FALSE(logic.order(QStringLiteral("x")).haveItemsForWork().result());
        EXPECT_TRUE(logic.order(QStringLiteral("x")).receipts(Receipt::TYPE_FULL).result().isEmpty());
        EXPECT_TRUE(logic.order(QStringLiteral("x")).items(Receipt::TYPE_FULL).result().isEmpty());
        EXPECT_TRUE(logic.order(QStringLiteral("x")).kegs().result().isEmpty());
        EXPECT_TRUE(logic.order(QStringLiteral("x")).kegActions().result().isEmpty());
        EXPECT_TRUE(logic.order(QStringLiteral("x")).receiptItemRecipeChange().result().isEmpty());
        EXPECT_EQ(logic.orderStatus(QString()).firstActive().result(), QString());
        EXPECT_TRUE(logic.receiptItem(QString()).listByUuids({}).result().isEmpty());
        EXPECT_TRUE(logic.receiptItem(QStringLiteral("x")).receiptItemRecipeChanges().result().isEmpty());
        EXPECT_TRUE(logic.receipt(QStringLiteral("x")).items().result().isEmpty());
        EXPECT_TRUE(logic.recipeChange(QString()).listChangeId().result().isEmpty());
        ShiftLogic shift = logic.shiftByUuid(QStringLiteral("x"));
        EXPECT_TRUE(shift.numberOrdersWithUnpaidReceipt().result().isEmpty());
        EXPECT_TRUE(shift.numberUnpaidOrders().result().isEmpty());
        EXPECT_EQ(shift.maxOrderNumber(true, false).result(), QStringLiteral("0"));
        EXPECT_EQ(shift.nextGeneralShiftNumber().result(), 1);
        EXPECT_EQ(shift.nextPersonalShiftNumber(3).result(), 1);
        EXPECT_TRUE(shift.personalShifts().result().isEmpty());
        EXPECT_TRUE(logic.tableBooking(QStringLiteral("x")).tableBookingsToTable().result().isEmpty());
    });
}

// A failed statement travels in the future as DBException; the reader logs
// nothing of its own.
TEST_F(ReadersTest, FailedStatementTravelsAsDBException)
{
    exec(QStringLiteral("DROP TABLE client"));
    LogCapture log;
    const bool thrown = onWorker([&] {
        try {
            logic.client(QStringLiteral("c")).client().result();
        } catch (const DBException&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ReadersTest, WorkerGetsAFinishedFutureGuiThreadAPendingOne)
{
    exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-1', '1')"));
    const bool finishedAtOnce = onWorker([&] { return logic.order(QStringLiteral("o-1")).order().isFinished(); });
    EXPECT_TRUE(finishedAtOnce);

    QFuture<Order> pending = logic.order(QStringLiteral("o-1")).order();
    waitFor(pending);
    EXPECT_EQ(pending.result().uuid, QStringLiteral("o-1"));
}

// Inside a flow's transaction a reader sees the rows written but not yet
// committed.
TEST_F(ReadersTest, ReaderSeesTheFlowsUncommittedRows)
{
    onWorkerVoid([&] {
        WriteTransaction transaction;
        AsyncSQLQuery::execHere(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES (?, '3')"),
                                {QStringLiteral("o'new")});
        EXPECT_TRUE(logic.order(QStringLiteral("o'new")).order().result().isValid());
    });
    EXPECT_EQ(count(QStringLiteral("order")), 0);
}

// Orders whose status is NULL are found and counted like any other.
TEST_F(ReadersTest, OrdersWithNullStatusAreNotDropped)
{
    exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, status, is_paid, created_at) VALUES"
                        " ('null-status', 's', '1', NULL, 0, 10), ('given', 's', '2', 'given', 0, 5)"));
    onWorkerVoid([&] {
        const Order order = logic.order(QStringLiteral("null-status")).order().result();
        EXPECT_TRUE(order.isValid());
        EXPECT_TRUE(order.status.isEmpty());
        QStringList unpaid = logic.shiftByUuid(QStringLiteral("s")).numberUnpaidOrders().result();
        unpaid.sort();
        EXPECT_EQ(unpaid, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        EXPECT_EQ(logic.shiftByUuid(QStringLiteral("s")).maxOrderNumber(false, true).result(), QStringLiteral("1"));
    });
}

// The readers take a discount and its steps whatever their state: an order
// goes on computing with the discount it took after that is deleted. Whether
// one may be taken now is the discount's own question.
TEST_F(ReadersTest, DiscountsAndStepsAreReadWhateverTheirState)
{
    exec(QStringLiteral("INSERT INTO discount (id, type, name, percent, sum, entity, entity_io_type, calc_type,"
                        " is_active, deleted_at) VALUES"
                        " (1, 't', 'active', 5, 0, 'e', 'i', 'c', 1, NULL),"
                        " (2, 't', 'inactive', 5, 0, 'e', 'i', 'c', 0, NULL),"
                        " (3, 't', 'deleted', 5, 0, 'e', 'i', 'c', 1, 100)"));
    exec(QStringLiteral("INSERT INTO discount_step (id, discount_id, percent, up_amount, deleted_at) VALUES"
                        " (10, 1, 3, 100, NULL), (11, 1, 5, 200, NULL), (12, 1, 4, 150, 99)"));
    onWorkerVoid([&] {
        EXPECT_EQ(logic.discount(2).discount().result().name, QStringLiteral("inactive"));
        EXPECT_EQ(logic.discount(3).discount().result().name, QStringLiteral("deleted"));
        EXPECT_TRUE(logic.discount(1).discount().result().mayBeApplied());
        EXPECT_FALSE(logic.discount(2).discount().result().mayBeApplied());
        EXPECT_FALSE(logic.discount(3).discount().result().mayBeApplied());
        EXPECT_FALSE(logic.discount(4).discount().result().isValid());

        DiscountStepLogic steps = logic.discountStep(0);
        EXPECT_EQ(steps.discountStepByAmount(1, 200).result().id, 12); // strictly below, a deleted step too
        EXPECT_EQ(steps.discountStepByAmount(1, 150).result().id, 10);
        EXPECT_EQ(steps.discountStepByAmount(1, 201).result().id, 11);
        EXPECT_FALSE(steps.discountStepByAmount(1, 100).result().isValid());
    });
}

TEST_F(ReadersTest, OrderItemsForWorkAndReceiptsByType)
{
    exec(QStringLiteral("INSERT INTO menu (id, uuid, category_id, name, price, is_bulk, is_active, is_free_price,"
                        " sort_position, created_at, updated_at, department_id) VALUES"
                        " (1, 'm1', 1, 'soup', 100, 0, 1, 0, 1, 1, 1, 4), (2, 'm2', 1, 'tea', 50, 0, 1, 0, 2, 1, 1, NULL)"));
    exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o', '1')"));
    exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, type, deleted_at) VALUES"
                        " ('full', 's', 'o', 'full', NULL), ('ret', 's', 'o', 'return', NULL), ('gone', 's', 'o', 'full', 1)"));
    exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, menu_id, in_work, deleted_at, warehouse_writeoff_reason_uuid)"
                        " VALUES ('in-work', 'full', 1, 1, NULL, NULL), ('no-department', 'full', 2, 0, NULL, NULL),"
                        " ('deleted', 'full', 1, 0, 5, NULL), ('of-deleted-receipt', 'gone', 1, 1, NULL, NULL)"));
    onWorkerVoid([&] {
        OrderLogic order = logic.order(QStringLiteral("o"));
        EXPECT_FALSE(order.haveItemsForWork().result());
        const QList<Receipt> receipts = order.receipts(Receipt::TYPE_FULL).result();
        ASSERT_EQ(receipts.size(), 1);
        EXPECT_EQ(receipts.first().uuid, QStringLiteral("full"));
        QStringList items;
        for (const ReceiptItem& item : order.items(Receipt::TYPE_FULL).result())
            items << item.uuid;
        items.sort();
        EXPECT_EQ(items, (QStringList{QStringLiteral("in-work"), QStringLiteral("no-department"),
                                      QStringLiteral("of-deleted-receipt")}));
    });
    exec(QStringLiteral("UPDATE receipt_item SET warehouse_writeoff_reason_uuid = 'reason' WHERE uuid = 'deleted'"));
    EXPECT_TRUE(onWorker([&] { return logic.order(QStringLiteral("o")).haveItemsForWork().result(); }));
}

TEST_F(ReadersTest, ShiftNumbersAndNeighbouringOrders)
{
    for (int number = 5; number <= 12; ++number)
        exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number, created_at) VALUES (?, 's', ?, ?)"),
             {QStringLiteral("o%1").arg(number), QString::number(number), number});
    exec(QStringLiteral("INSERT INTO shift (uuid, type, number, user_id, parent_uuid, created_at, closed_at) VALUES"
                        " ('g1', 'general', 4, NULL, NULL, 1, 2), ('g2', 'general', 5, NULL, NULL, 3, NULL),"
                        " ('p1', 'personal', 3, 7, 'g1', 1, 2), ('p2', 'personal', 1, 8, 'g2', 4, NULL)"));
    onWorkerVoid([&] {
        ShiftLogic shift = logic.shiftByUuid(QStringLiteral("s"));
        // "10" is the lowest number in text order: its neighbour is "11".
        EXPECT_EQ(shift.previosOrder(QStringLiteral("o10")).result().number, QStringLiteral("11"));
        EXPECT_EQ(shift.previosOrder(QStringLiteral("o7")).result().number, QStringLiteral("6"));
        EXPECT_FALSE(shift.previosOrder(QStringLiteral("o5")).result().isValid());
        EXPECT_EQ(shift.maxOrderNumber(false, false).result(), QStringLiteral("12"));

        EXPECT_EQ(shift.nextGeneralShiftNumber().result(), 6);
        EXPECT_EQ(shift.nextPersonalShiftNumber(7).result(), 4);
        EXPECT_EQ(shift.lastGeneral().result().uuid, QStringLiteral("g2"));
        EXPECT_EQ(logic.shiftByUuid(QStringLiteral("g2")).personalByUserId(8).result().uuid, QStringLiteral("p2"));
        EXPECT_EQ(logic.shiftByUuid(QStringLiteral("g1")).personalShifts().result().size(), 0);
        EXPECT_EQ(logic.shiftByUuid(QStringLiteral("g2")).personalShifts().result().size(), 1);
    });
}

// Writers store an empty legal entity and taxation as NULL; the search finds
// such a receipt by the empty texts it was made with, matches a stored empty
// text alike, and never takes a NULL for a given value. Keys with quotes or
// percent signs are plain text.
TEST_F(ReadersTest, ReceiptSearchTreatsNullAndEmptyAlike)
{
    Receipt written;
    written.uuid = QStringLiteral("r-written");
    written.shift_uuid = QStringLiteral("s");
    written.order_uuid = QStringLiteral("o-written");
    onWorkerVoid([&] { EntityRepo::insert(written).waitForFinished(); });
    EXPECT_EQ(count(QStringLiteral("receipt"), QStringLiteral("uuid = 'r-written' AND legal_entity_uuid IS NULL"
                                                              " AND taxation IS NULL")),
              1)
        << "the writer stores the empty texts as NULL";
    exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, legal_entity_uuid, taxation) VALUES"
                        " ('r1', 's', 'o''1%', NULL, 'osn'), ('r2', 's', 'o2', '', ''), ('r3', 's', 'o3', 'le', NULL)"));
    onWorkerVoid([&] {
        ReceiptLogic receipts = logic.receipt(QString());
        const auto found = [&](const char* order, const char* legalEntity, const char* taxation) {
            return receipts.search(QString::fromUtf8(order), QString::fromUtf8(legalEntity), QString::fromUtf8(taxation))
                .result()
                .uuid;
        };
        EXPECT_EQ(found("o-written", "", ""), QStringLiteral("r-written"));
        EXPECT_EQ(found("o'1%", "", "osn"), QStringLiteral("r1"));
        EXPECT_EQ(found("o2", "", ""), QStringLiteral("r2"));
        EXPECT_EQ(found("o3", "le", ""), QStringLiteral("r3"));
        EXPECT_EQ(found("o'1_", "", "osn"), QString());
        EXPECT_EQ(found("o'1%", "le", "osn"), QString()) << "a NULL legal entity is no given one";
        EXPECT_EQ(found("o3", "le", "osn"), QString()) << "a NULL taxation is no given one";
        EXPECT_EQ(found("o-written", "NULL", ""), QString());
    });
}

TEST_F(ReadersTest, TapKegAndBookings)
{
    exec(QStringLiteral("INSERT INTO tap (id, name) VALUES (1, 'left'), (2, 'right')"));
    exec(QStringLiteral("INSERT INTO keg (uuid, tap_id) VALUES ('k1', 1)"));
    exec(QStringLiteral("INSERT INTO table_booking (uuid, order_uuid, created_at, updated_at, deleted_at) VALUES"
                        " ('b1', 'o', 'a', 'a', NULL), ('b0', 'o2', 'a', 'a', '2024-01-01')"));
    exec(QStringLiteral("INSERT INTO table_booking_to_table (uuid, table_booking_uuid, created_at, updated_at, deleted_at)"
                        " VALUES ('l1', 'b1', 'a', 'a', NULL), ('l2', 'b1', 'a', 'a', '2024-01-01')"));
    onWorkerVoid([&] {
        EXPECT_TRUE(logic.tap(QStringLiteral("1")).tap().result().isValid());
        EXPECT_EQ(logic.tap(QStringLiteral("1")).keg().result().uuid, QStringLiteral("k1"));
        EXPECT_FALSE(logic.tap(QStringLiteral("2")).keg().result().isValid());
        EXPECT_EQ(logic.order(QStringLiteral("o")).tableBooking().result().uuid, QStringLiteral("b1"));
        EXPECT_FALSE(logic.order(QStringLiteral("o2")).tableBooking().result().isValid());
        EXPECT_TRUE(logic.tableBooking(QStringLiteral("b0")).tableBooking().result().isValid());
        EXPECT_EQ(logic.tableBooking(QStringLiteral("b1")).tableBookingsToTable().result().size(), 1);
    });
}

// An empty uuid reads the environment's current general shift; shiftByUuid
// never does.
TEST_F(ReadersTest, ShiftFactoryFallsBackToTheCurrentGeneralShift)
{
    exec(QStringLiteral("INSERT INTO shift (uuid, type, number, created_at) VALUES ('g', 'general', 1, 5)"));
    AppEnv env;
    LogicService service(&env);
    EXPECT_FALSE(onWorker([&] { return service.shift(QString()).shift().result().isValid(); }));
    Shift current;
    current.uuid = QStringLiteral("g");
    env.generalShift.setValue(current);
    EXPECT_EQ(onWorker([&] { return service.shift(QString()).shift().result().uuid; }), QStringLiteral("g"));
    EXPECT_FALSE(onWorker([&] { return service.shiftByUuid(QString()).shift().result().isValid(); }));
}

// The readers keyed by a number find exactly the row of that number, whatever
// its neighbours hold.
TEST_F(ReadersTest, ReadersByNumberFindTheirRow)
{
    exec(QStringLiteral("INSERT INTO kkt_payment_object (id, system_code, system_name, name) VALUES"
                        " (3, '4', 'service', 'Услуга'), (4, '1', 'commodity', 'Товар')"));
    exec(QStringLiteral("INSERT INTO nomenclature (id, uuid, type, name, created_at, updated_at) VALUES"
                        " (10, 'n-10', 'product', 'Мука', 1, 1), (11, 'n-11', 'product', 'Соль', 1, 1)"));
    exec(QStringLiteral("INSERT INTO menu (id, uuid, name, price, is_bulk, is_active, is_free_price, sort_position,"
                        " nomenclature_id, kkt_payment_object_id, created_at, updated_at) VALUES"
                        " (5, 'm-5', 'Блины', 100, 0, 1, 0, 1, 10, 3, 1, 1),"
                        " (6, 'm-6', 'Суп', 200, 0, 1, 0, 2, 11, 4, 1, 1)"));
    exec(QStringLiteral("INSERT INTO recipe (id, uuid, nomenclature_id, name, created_at, updated_at) VALUES"
                        " (20, 'r-20', 10, 'Большая', 1, 1), (21, 'r-21', 10, 'Малая', 1, 1)"));
    exec(QStringLiteral("INSERT INTO recipe_change (id, uuid, nomenclature_id) VALUES (30, 'c-30', 10), (31, 'c-31', 11)"));
    exec(QStringLiteral("INSERT INTO recipe_change_to (id, recipe_change_id, nomenclature_id) VALUES"
                        " (40, 30, 10), (41, 31, 11)"));
    exec(QStringLiteral("INSERT INTO discount (id, type, name, percent, sum, entity, entity_io_type, calc_type,"
                        " is_active, deleted_at) VALUES"
                        " (50, 'percent', 'Active', 10, 0, 'receipt', 'in', 'percent', 1, NULL),"
                        " (51, 'percent', 'Inactive', 20, 0, 'receipt', 'in', 'percent', 0, NULL),"
                        " (52, 'percent', 'Deleted', 30, 0, 'receipt', 'in', 'percent', 1, 5)"));

    onWorkerVoid([&] {
        EXPECT_EQ(logic.menu(5).menu().result().uuid, QStringLiteral("m-5"));
        EXPECT_EQ(logic.menu(6).menu().result().uuid, QStringLiteral("m-6"));
        EXPECT_EQ(logic.menu(5).nomenclature().result().uuid, QStringLiteral("n-10"));
        EXPECT_EQ(logic.menu(6).kktPaymentObject().result().system_name, QStringLiteral("commodity"));
        EXPECT_EQ(logic.nomenclature(11).nomenclature().result().name, QStringLiteral("Соль"));
        EXPECT_EQ(logic.recipe(21).recipe().result().name, QStringLiteral("Малая"));
        EXPECT_EQ(logic.recipeChange(QString()).byId(31).result().uuid, QStringLiteral("c-31"));
        EXPECT_EQ(logic.recipeChangeTo(41).recipeChangeTo().result().recipe_change_id, 31);

        EXPECT_EQ(logic.discount(50).discount().result().name, QStringLiteral("Active"));
        EXPECT_EQ(logic.discount(51).discount().result().name, QStringLiteral("Inactive"));
        EXPECT_EQ(logic.discount(52).discount().result().name, QStringLiteral("Deleted"));
    });
}

// Adding an item to an order looks up the nomenclature of its menu position
// by id. With the store's lookup indexes that reads a few pages, not the
// whole nomenclature table: counted as the pages SQLite reads into an emptied
// cache (another connection's commit empties it before every flow).
TEST_F(ReadersTest, NomenclatureByIdReadsAFewPagesOfALargeTable)
{
    ASSERT_TRUE(DBService::ensureLookupIndexes(store.db()));
    constexpr int Rows = 3000;
    constexpr int Wanted = Rows; // the last row: a whole scan reads every page before it
    store.exec(QStringLiteral("BEGIN"));
    for (int id = 1; id <= Rows; ++id) {
        store.exec(QStringLiteral("INSERT INTO nomenclature (id, uuid, type, name, measurement, created_at, updated_at)"
                                  " VALUES (?, ?, 'product', ?, 'pcs', 1, 1)"),
                   {id, QStringLiteral("n-%1").arg(id), QStringLiteral("Product number %1").arg(id)});
    }
    store.exec(QStringLiteral("INSERT INTO menu (id, uuid, name, price, is_bulk, is_active, is_free_price,"
                              " sort_position, nomenclature_id, created_at, updated_at)"
                              " VALUES (5, 'm-5', 'Dish', 100, 0, 1, 0, 1, ?, 1, 1)"),
               {Wanted});
    store.exec(QStringLiteral("COMMIT"));

    const struct {
        const char* reader;
        std::function<QString(LogicService&)> uuid;
    } lookups[] = {
        {"menu nomenclature", [](LogicService& l) { return l.menu(5).nomenclature().result().uuid; }},
        {"nomenclature", [](LogicService& l) { return l.nomenclature(Wanted).nomenclature().result().uuid; }},
    };
    for (const auto& lookup : lookups) {
        SCOPED_TRACE(lookup.reader);
        const QStringList read = pagesReadBy([&] { return QStringList{lookup.uuid(logic)}; });
        ASSERT_EQ(read.size(), 2) << read.join(' ').toStdString();
        EXPECT_EQ(read.at(1), QStringLiteral("n-%1").arg(Wanted));
        // Each tree is two or three levels deep; a scan reads some 60 pages.
        EXPECT_LE(read.at(0).toInt(), 10);
    }
}

// Adding an item to an order reads the order's items of that menu position.
// With the item index of receipt and menu position that reads the pages of
// those items, not the rows of the order's other items: counted as the pages
// SQLite reads into an emptied cache.
TEST_F(ReadersTest, TheItemsOfOneMenuPositionReadAFewPagesOfALargeOrder)
{
    ASSERT_TRUE(DBService::ensureLookupIndexes(store.db()));
    constexpr int Menus = 40;
    constexpr int PerMenu = 10;
    constexpr int Wanted = 17;
    const QString note(600, QLatin1Char('x')); // some 6 items a page
    store.exec(QStringLiteral("BEGIN"));
    store.exec(QStringLiteral("INSERT INTO `order` (uuid, number, created_at, updated_at) VALUES ('o-1', '1', 1, 1)"));
    store.exec(QStringLiteral("INSERT INTO receipt (uuid, shift_uuid, order_uuid, type, created_at, updated_at)"
                              " VALUES ('r-1', 's-1', 'o-1', ?, 1, 1)"),
               {Receipt::TYPE_FULL});
    for (int menu = 1; menu <= Menus; ++menu) {
        for (int i = 0; i < PerMenu; ++i) {
            store.exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, menu_id, quantity, comment,"
                                      " created_at, updated_at) VALUES (?, 'r-1', ?, 1, ?, 1, 1)"),
                       {QStringLiteral("i-%1-%2").arg(menu).arg(i), menu, note});
        }
    }
    store.exec(QStringLiteral("COMMIT"));

    const QStringList read = pagesReadBy([&] {
        QStringList uuids;
        for (const ReceiptItem& item : logic.order(QStringLiteral("o-1")).items(Receipt::TYPE_FULL, Wanted, 0).result())
            uuids << item.uuid;
        return uuids;
    });
    ASSERT_FALSE(read.isEmpty());
    QStringList wanted;
    for (int i = 0; i < PerMenu; ++i)
        wanted << QStringLiteral("i-%1-%2").arg(Wanted).arg(i);
    QStringList found = read.mid(1);
    found.sort();
    wanted.sort();
    EXPECT_EQ(found, wanted);
    // The order's 400 items fill some 70 pages; those of one position, with
    // the trees down to them, a dozen or so.
    EXPECT_LE(read.at(0).toInt(), 20);
}

// While another connection holds a write transaction, readers on other
// connections go on: they see the last committed state, never the holder's
// uncommitted rows, and see those rows once they are committed.
TEST_F(ReadersTest, ReadersGoOnWhileAnotherConnectionHoldsAWrite)
{
    exec(QStringLiteral("INSERT INTO `order` (uuid, number, created_at, updated_at) VALUES ('o-committed', '1', 1, 1)"));
    const QString name = QStringLiteral("holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        holder.setDatabaseName(store.path());
        ASSERT_TRUE(DbConnectionManager::openConfigured(holder));
        QSqlQuery hold(holder);
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(hold.exec(QStringLiteral("INSERT INTO `order` (uuid, number, created_at, updated_at)"
                                             " VALUES ('o-pending', '2', 2, 2)")));
    }
    auto read = [&] {
        return onWorker([&] {
            QStringList found;
            for (const char* uuid : {"o-committed", "o-pending"}) {
                if (logic.order(QString::fromLatin1(uuid)).order().result().isValid())
                    found << QString::fromLatin1(uuid);
            }
            return found;
        });
    };
    QStringList whileHeld;
    EXPECT_NO_THROW(whileHeld = read());
    EXPECT_EQ(whileHeld, QStringList{QStringLiteral("o-committed")});

    {
        QSqlQuery commit(QSqlDatabase::database(name, false));
        ASSERT_TRUE(commit.exec(QStringLiteral("COMMIT")));
    }
    QStringList afterCommit;
    EXPECT_NO_THROW(afterCommit = read());
    EXPECT_EQ(afterCommit, (QStringList{QStringLiteral("o-committed"), QStringLiteral("o-pending")}));

    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// Reads repeated on one worker thread (whose statements stay prepared between
// reads) give each its own key's row, follow the thread's connection when it
// is reopened on another store, and fail as DBException once their table is gone.
TEST_F(ReadersTest, RepeatedReadsOnOneThreadFollowTheStore)
{
    exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-1', '1'), ('o-2', '2')"));
    const auto numbers = [&]() {
        QStringList result;
        for (const char* uuid : {"o-1", "o-2", "o-1", "none"})
            result << logic.order(QString::fromLatin1(uuid)).order().result().number;
        return result;
    };
    const QStringList here{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QString()};
    EXPECT_EQ(onOne(numbers), here);
    EXPECT_EQ(onOne(numbers), here);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("readers-other"));
        other.setDatabaseName(dir.filePath(QStringLiteral("other.db")));
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(CumulativeMigration().up(other));
        QSqlQuery insert(other);
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-2', '7')")));
        DbConnectionManager::instance()->setDatabaseSettings(other);
        EXPECT_EQ(onOne(numbers), (QStringList{QString(), QStringLiteral("7"), QString(), QString()}));
        DbConnectionManager::instance()->setDatabaseSettings(store.db());
        insert.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("readers-other"));
    EXPECT_EQ(onOne(numbers), here);

    exec(QStringLiteral("DROP TABLE `order`"));
    const QStringList failed = onOne([&]() {
        try {
            logic.order(QStringLiteral("o-1")).order().result();
        } catch (const DBException&) {
            return QStringList{QStringLiteral("DBException")};
        }
        return QStringList();
    });
    EXPECT_EQ(failed, QStringList{QStringLiteral("DBException")});
}

// The statements a worker thread keeps prepared are read forward only: a
// list longer than any row cache comes back whole and in order, and the next
// run of the same text (as a list, a single row, one column or a column of
// every row) gives the rows of its own values, never rows left from the run before.
TEST_F(ReadersTest, ReusedStatementsReadEveryRowOfEachRun)
{
    constexpr int Long = 300;
    exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < Long; ++i)
        exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number) VALUES (?, 's-long', ?)"),
             {QStringLiteral("long-%1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i)});
    exec(QStringLiteral("INSERT INTO `order` (uuid, shift_uuid, number) VALUES ('short-0', 's-short', 'a'),"
                        " ('short-1', 's-short', 'b')"));
    exec(QStringLiteral("COMMIT"));

    const QString byShift = QStringLiteral("SELECT * FROM `order` WHERE shift_uuid = ? ORDER BY uuid");
    const auto numbersOf = [](const QList<Order>& orders) {
        QStringList numbers;
        for (const Order& order : orders)
            numbers << order.number;
        return numbers;
    };
    const auto numberColumn = [](const QVariant& value) { return value.toString(); };
    QStringList longNumbers;
    for (int i = 0; i < Long; ++i)
        longNumbers << QString::number(i);
    const QStringList shortNumbers{QStringLiteral("a"), QStringLiteral("b")};

    struct Case
    {
        const char* name;
        std::function<QStringList()> read;
        QStringList expected;
    };
    const QList<Case> cases{
        {"list of the long shift", [&] { return numbersOf(ReaderQuery::list<Order>(byShift, {"s-long"}).result()); },
         longNumbers},
        {"list of the short shift", [&] { return numbersOf(ReaderQuery::list<Order>(byShift, {"s-short"}).result()); },
         shortNumbers},
        {"first row of the long shift",
         [&] { return QStringList{ReaderQuery::one<Order>(byShift, {"s-long"}).result().number}; },
         QStringList{QStringLiteral("0")}},
        {"first row of no shift", [&] { return QStringList{ReaderQuery::one<Order>(byShift, {"none"}).result().number}; },
         QStringList{QString()}},
        {"column of every row of the short shift",
         [&] { return ReaderQuery::values<QString>(byShift, {"s-short"}, QStringLiteral("number"), numberColumn).result(); },
         shortNumbers},
        {"column of the first row of the short shift",
         [&] {
             return QStringList{ReaderQuery::value<QString>(byShift, {"s-short"}, QStringLiteral("number"),
                                                            QStringLiteral("fallback"), numberColumn)
                                    .result()};
         },
         QStringList{QStringLiteral("a")}},
        {"list of the long shift again",
         [&] { return numbersOf(ReaderQuery::list<Order>(byShift, {"s-long"}).result()); }, longNumbers},
    };

    // One thread, so that every case runs on the statement the cases before it left prepared.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(onOne(test.read), test.expected);
    }
}

// Reads remembered inside a write transaction (ReadMemo) give what the store
// holds at that point: a read again after any write of the connection (an
// insert, an update, a delete, even through a statement of its own) sees the
// write; a read with other values or of another record type is a read of its
// own; and once the memo has ended nothing kept is handed out.
TEST_F(ReadersTest, RememberedReadsFollowEveryWriteOfTheTransaction)
{
    exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-1', '1'), ('o-2', '2')"));
    struct Step
    {
        const char* name;
        const char* write; // run on the transaction's connection before the reads, or nullptr
        const char* number1; // number of o-1 read then
        const char* number2; // number of o-2
        qsizetype receipts; // live sale receipts of o-1
    };
    const Step steps[] = {
        {"first reads", nullptr, "1", "2", 0},
        {"the same reads again", nullptr, "1", "2", 0},
        {"after an update", "UPDATE `order` SET number = '10' WHERE uuid = 'o-1'", "10", "2", 0},
        {"after an insert of another table",
         "INSERT INTO receipt (uuid, shift_uuid, order_uuid, type) VALUES ('r-1', 's', 'o-1', 'full')", "10", "2", 1},
        {"after a replacing insert",
         "INSERT INTO `order` (uuid, number) VALUES ('o-2', '20')", "10", "20", 1},
        {"after a delete", "DELETE FROM `order` WHERE uuid = 'o-1'", "", "20", 0},
        {"after a write that changes no row", "UPDATE `order` SET number = 'x' WHERE uuid = 'none'", "", "20", 0},
    };
    onWorkerVoid([&] {
        WriteTransaction transaction;
        {
            ReadMemo memo(transaction.database());
            for (const Step& step : steps) {
                SCOPED_TRACE(step.name);
                if (step.write) {
                    QSqlQuery write(transaction.database());
                    ASSERT_TRUE(write.exec(QString::fromLatin1(step.write)));
                }
                EXPECT_EQ(logic.order(QStringLiteral("o-1")).order().result().number, QString::fromLatin1(step.number1));
                EXPECT_EQ(logic.order(QStringLiteral("o-2")).order().result().number, QString::fromLatin1(step.number2));
                EXPECT_EQ(logic.order(QStringLiteral("o-1")).receipts(Receipt::TYPE_FULL).result().size(),
                          step.receipts);
            }
        }
        // Kept reads end with the memo: a write that SQLite does not count as
        // a changed row (the table dropped) is seen by the next read.
        {
            ReadMemo memo(transaction.database());
            AsyncSQLQuery::execHere(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-3', '3')"));
            EXPECT_EQ(logic.order(QStringLiteral("o-3")).order().result().number, QStringLiteral("3"));
        }
        AsyncSQLQuery::execHere(QStringLiteral("DROP TABLE `order`"));
        EXPECT_THROW(logic.order(QStringLiteral("o-3")).order().result(), DBException);
    });
}

// A worker thread reads its rows straight from SQLite, the GUI thread through
// Qt's driver: both give the same records and column values, field by field,
// for rows holding NULLs, empty and non-ASCII texts, integers beyond 32 bits,
// reals, and values whose storage does not match their column.
TEST_F(ReadersTest, WorkerAndGuiThreadReadTheSameValues)
{
    exec(QStringLiteral("INSERT INTO `order` (id, uuid, number, comment, closed_at, discount_base_sum, number_guests,"
                        " is_paid, status, created_at, updated_at)"
                        " VALUES (5, 'o-full', 'Стол №7 «у окна»', '', 4102444800123, '12', 'двое', NULL, NULL,"
                        " 1.5, 9007199254740993)"));
    exec(QStringLiteral("INSERT INTO `order` (uuid) VALUES ('o-bare')"));
    exec(QStringLiteral("INSERT INTO nomenclature (id, uuid, type, name, carbohydrate, fat, description, created_at,"
                        " updated_at) VALUES (7, 'n-7', 'dish', 'Щи суточные', 1.25, 'жирно', '', 1, 2)"));

    struct Case
    {
        const char* name;
        std::function<QVariantList()> read;
    };
    const QString columns = QStringLiteral("SELECT number, closed_at AS \"Closed\", created_at * 1.0, comment"
                                           " FROM `order` WHERE uuid LIKE ? ORDER BY uuid");
    const auto asIs = [](const QVariant& value) { return value; };
    const QList<Case> cases = {
        {"order with every kind of value",
         [&] {
             const Order order = logic.order(QStringLiteral("o-full")).order().result();
             return fieldsOf(order, {order.uuid, order.created_at, order.updated_at});
         }},
        {"order of a key only",
         [&] {
             const Order order = logic.order(QStringLiteral("o-bare")).order().result();
             return fieldsOf(order, {order.uuid, order.created_at, order.updated_at});
         }},
        {"read-only record", [&] { return fieldsOf(logic.nomenclature(7).nomenclature().result()); }},
        {"column of the first row, named in another case",
         [&] {
             return QVariantList{ReaderQuery::value<QVariant>(columns, {QStringLiteral("o-%")}, QStringLiteral("CLOSED"),
                                                              QVariant(), asIs)
                                     .result()};
         }},
        {"a column that the rows lack",
         [&] {
             return QVariantList{ReaderQuery::value<QVariant>(columns, {QStringLiteral("o-%")}, QStringLiteral("none"),
                                                              QVariant(), asIs)
                                     .result()};
         }},
        {"columns of every row",
         [&] {
             QVariantList all;
             for (const QString& column : {QStringLiteral("number"), QStringLiteral("created_at * 1.0"),
                                           QStringLiteral("comment")})
                 all += ReaderQuery::values<QVariant>(columns, {QStringLiteral("o-%")}, column, asIs).result();
             return all;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // On the GUI thread the statement runs on the pool through Qt's driver.
        const QVariantList expected = test.read();
        const QVariantList actual = onWorker(test.read);
        expectSameFields(actual, expected);
    }
}

// Holds a thread in its very end (as its C++ thread_local objects go) until
// released: whatever the thread still keeps then outlives QThread::wait().
struct ThreadEndHold
{
    QSemaphore* release = nullptr;
    ~ThreadEndHold()
    {
        if (release)
            release->acquire();
    }
};
thread_local ThreadEndHold threadEndHold;

// At exit the pool's threads are waited out, and then the application object
// closes every connection on the GUI thread: by the time a thread has been
// waited out, the statements it kept prepared are finalized, so nothing
// finalizes them beside the closing connection.
TEST_F(ReadersTest, KeptStatementsAreFinalizedBeforeTheirThreadIsWaitedOut)
{
    exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-1', '1')"));
    QSemaphore release;
    const std::shared_ptr<void> releaseAtEnd(nullptr, [&release](void*) { release.release(); });
    sqlite3* connection = nullptr;
    QString number;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        number = logic.order(QStringLiteral("o-1")).order().result().number; // on a kept statement
        connection = SqliteStatement::handleOf(DbConnectionManager::instance()->database());
        threadEndHold.release = &release; // made after the kept statements: goes before them
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(30000)));
    EXPECT_EQ(number, QStringLiteral("1"));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(sqlite3_next_stmt(connection, nullptr), nullptr) << "a statement of the thread is still prepared";
}

// The statements a worker keeps prepared (its reads, its writes, a
// transaction's BEGIN and COMMIT) never keep its connection from closing: the
// connection closes without an error, and once it is open again the same
// reads and writes run on statements prepared anew.
TEST_F(ReadersTest, KeptStatementsLetTheirConnectionClose)
{
    exec(QStringLiteral("INSERT INTO `order` (uuid, number) VALUES ('o-1', '1')"));
    const QString insert = QStringLiteral("INSERT INTO `order` (uuid, number) VALUES (?, ?)");
    const auto readAndWrite = [&](const QString& uuid) {
        return onOne([&, uuid] {
            {
                WriteTransaction transaction;
                AsyncSQLQuery::execReusedOn(transaction.database(), insert, {uuid, uuid});
                transaction.commit();
            }
            QStringList numbers;
            for (const char* key : {"o-1", "o-2", "o-3"})
                numbers << logic.order(QString::fromLatin1(key)).order().result().number;
            return numbers;
        });
    };
    EXPECT_EQ(readAndWrite(QStringLiteral("o-2")),
              (QStringList{QStringLiteral("1"), QStringLiteral("o-2"), QString()}));

    const QStringList closed = onOne([] {
        QSqlDatabase db = DbConnectionManager::instance()->database();
        db.close();
        const QStringList outcome{db.lastError().text()};
        DbConnectionManager::openConfigured(db);
        return outcome + QStringList{db.isOpen() ? QStringLiteral("open") : QStringLiteral("closed")};
    });
    EXPECT_EQ(closed, (QStringList{QString(), QStringLiteral("open")}));

    EXPECT_EQ(readAndWrite(QStringLiteral("o-3")),
              (QStringList{QStringLiteral("1"), QStringLiteral("o-2"), QStringLiteral("o-3")}));
}

// One statement text run on two connections of the same thread, in turn:
// each run writes into its own connection's store, also once far more
// statements than the thread keeps have pushed the text out of its cache
// and it is prepared again.
TEST_F(ReadersTest, OneTextRunOnTwoConnectionsWritesIntoEachOwnStore)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString otherName = QStringLiteral("readers-test-other");
    const QString insert = QStringLiteral("INSERT INTO `order` (uuid, number) VALUES (?, ?)");
    const QString uuids = QStringLiteral("SELECT group_concat(uuid, ' ') FROM (SELECT uuid FROM `order` ORDER BY uuid)");

    const QStringList outcome = onOne([&] {
        QStringList seen;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherName);
            other.setDatabaseName(folder.filePath(QStringLiteral("other.db")));
            if (!other.open())
                return QStringList{QStringLiteral("cannot open the other store")};
            QSqlQuery(other).exec(QStringLiteral("CREATE TABLE `order` (uuid TEXT, number TEXT)"));
            QSqlDatabase own = DbConnectionManager::instance()->database();

            const auto write = [&](const QSqlDatabase& db, const QString& uuid) {
                AsyncSQLQuery::execReusedOn(db, insert, {uuid, uuid});
            };
            write(own, QStringLiteral("own-1"));
            write(other, QStringLiteral("other-1"));
            write(own, QStringLiteral("own-2"));
            // More texts than the thread keeps statements of.
            for (int i = 0; i < 200; ++i)
                AsyncSQLQuery::execReusedOn(other, QStringLiteral("SELECT %1").arg(i), {});
            write(other, QStringLiteral("other-2"));
            write(own, QStringLiteral("own-3"));

            for (const QSqlDatabase& db : {own, other}) {
                QSqlQuery query(db);
                seen << (query.exec(uuids) && query.next() ? query.value(0).toString() : query.lastError().text());
            }
        }
        QSqlDatabase::removeDatabase(otherName);
        return seen;
    });
    EXPECT_EQ(outcome, (QStringList{QStringLiteral("own-1 own-2 own-3"), QStringLiteral("other-1 other-2")}));
}
