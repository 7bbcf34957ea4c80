/*
 * Drives the order flows by their string keys and checks what they leave in the store, in the
 * outbox table `sync`, in the signals and in the log. A flow answers with texts, a title and a
 * description on failure and nothing on success, so most tests compare that list first and then
 * count rows. SQLite triggers make chosen inserts fail, which shows whether the whole transaction
 * is undone. The in-work tests put a fake print service in `services.printService` to choose which
 * departments print and which fail. The last test runs flows of three kinds in parallel and checks
 * that records and outbox rows still match.
 */
#include "orderflowsfixture.h"

#include "appcore/flowresult.h"
#include "config/pointconfig.h"
#include "exceptions/textexception.h"
#include "flows/receiptitem/kitchenticketprinter.h"
#include "services/printing/printservice.h"

#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <atomic>

namespace {

// The order insert succeeds and its outbox insert is then refused, so a flow that committed the
// two apart would leave an order that never reaches synchronization. The current order, the
// signals and the outbox model have to stay as they were too, since they would otherwise announce
// a record that was rolled back.
TEST_F(OrderFlowsTest, OutboxFailureFailsTheFlowAndLeavesNothing)
{
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open; the earlier
    // order insert disappears only if the flow rolls back itself.
    exec(QStringLiteral("CREATE TRIGGER broken_outbox BEFORE INSERT ON sync BEGIN SELECT RAISE(ABORT, 'outbox full'); END"));
    LogCapture log;
    const QStringList result = run(QStringLiteral("create_order"));
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.first(), QStringLiteral("Не удалось сохранить изменения для синхронизации"));
    // The trigger's own text has to survive into the description, so the cause in the store can be
    // read from the flow's answer.
    EXPECT_TRUE(result.last().contains(QStringLiteral("outbox full"))) << result.last().toStdString();
    EXPECT_EQ(count(QStringLiteral("order")), 0);
    EXPECT_TRUE(env->currentOrder.value().uuid.isEmpty());
    EXPECT_TRUE(signalled.isEmpty());
    EXPECT_EQ(env->syncModel.rowCount(), 0);
    EXPECT_FALSE(log.matching(QStringLiteral("[FLOW][CREATEORDER] status=error msg=\"Не удалось сохранить")).isEmpty());
}

TEST_F(OrderFlowsTest, FailedWriteUndoesTheEarlierWritesOfTheBody)
{
    // The position has to resolve to a simple product and an order has to exist, or the flow could
    // stop before its first write and the test would prove nothing about undoing.
    addNomenclature(10, QStringLiteral("product"), QStringLiteral("simple"));
    addMenu(1, 100, {{"nomenclature_id", 10}});
    addOrder();
    // The receipt is written first; the item write then fails.
    exec(QStringLiteral("CREATE TRIGGER broken_items BEFORE INSERT ON receipt_item BEGIN SELECT RAISE(ABORT, 'disk'); END"));
    const QStringList result = run(QStringLiteral("create_receipt_item"), {{"id", 1}, {"qty", 1}});
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result.last().contains(QStringLiteral("disk")));
    // The zero counts cover the receipt that had already been inserted and any outbox row written
    // with it, not just the item that failed.
    EXPECT_EQ(count(QStringLiteral("receipt")), 0);
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());
}

TEST_F(OrderFlowsTest, RefusalIsLoggedAsTheFlowsWarning)
{
    // A default Shift stands for no open shift, which the flow refuses before it creates anything.
    env->generalShift.setValue(Shift());
    LogCapture log;
    EXPECT_EQ(run(QStringLiteral("create_order")), QStringList({"Невозможно создать!", "Общая смена еще не открыта"}));
    const auto lines = log.lines();
    // The line is searched by its prefix because the capture may hold other messages of the same
    // run.
    const auto line = std::find_if(lines.begin(), lines.end(), [](const LogCapture::Line& l) {
        return l.message.startsWith(QStringLiteral("[FLOW][CREATEORDER]"));
    });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->message, QStringLiteral("[FLOW][CREATEORDER] status=error msg=\"Невозможно создать!\" "
                                            "desc=\"Общая смена еще не открыта\""));
    EXPECT_EQ(line->level, 2);
    EXPECT_EQ(line->file, QStringLiteral("createorderflow.cpp"));
    // The name a compiler gives the body of a lambda: the warning carries the place in the flow
    // where the refusal arose, not that of a shared logging helper. Moving that code into a named
    // function changes this value.
    EXPECT_EQ(line->function, QStringLiteral("operator()"));
}

TEST_F(OrderFlowsTest, EveryKeyIsRegisteredAndAcceptsEmptyArguments)
{
    const QStringList keys{"receipt_item_status", "change_receipt_item_in_work", "create_receipt_item",
                           "change_free_price_item", "change_receipt_item_comment", "up_receipt_item_qty",
                           "down_receipt_item_qty", "change_receipt_item_bulk_qty", "change_receipt_item_recipe",
                           "create_order", "select_order", "reset_selected_order", "change_parameters_order_flow",
                           "order_status", "remove_order", "hard_remove_order", "clear_order"};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(FlowFactory::isRegistered(key));
        const QList<QJSValue> result = runFlow(key, {});
        // Refusals pass here, since empty arguments rarely make a valid request. What is ruled out
        // is a flow that never finishes its future and is reported as a timeout.
        EXPECT_NE(resultTexts(result), QStringList({"timeout"}));
    }
}

// A print service with kitchen printers for some departments.
class KitchenPrinters : public Printing::PrintService
{
public:
    // The base gets two null pointers, which is enough because both overrides work on the fields
    // of this class alone.
    KitchenPrinters() : Printing::PrintService(nullptr, nullptr) {}

    // Looks at `printers` and not at `failing`: a department whose printer breaks still counts as
    // having one, which keeps "no printer" and "printer failed" apart.
    bool canPrintKitchenTicket(const KitchenTicket& ticket) override { return printers.contains(ticket.departmentId); }
    QFuture<void> printKitchenTicket(const KitchenTicket& ticket) override
    {
        {
            // Guards `printed` against calls from several threads. The two sets are read without
            // the lock, so a test fills them before it starts a send and reads `printed` after the
            // send has returned.
            QMutexLocker lock(&mutex);
            // Recorded before the outcome is decided, so a ticket that then fails is counted as
            // well: two departments with one failing give two entries.
            printed << ticket;
        }
        // The future is already finished when it is returned, with a result or with an exception
        // that is rethrown to whoever waits on it. No printing goes on in the background, which
        // keeps the order of the tickets predictable.
        QPromise<void> promise;
        promise.start();
        if (failing.contains(ticket.departmentId))
            promise.setException(TextException(QStringLiteral("Принтер не подключен"), QStringLiteral("Проверьте принтер")));
        promise.finish();
        return promise.future();
    }

    QSet<int> printers;
    QSet<int> failing;
    QMutex mutex;
    QList<KitchenTicket> printed;
};

// One order with one receipt and three items: one for department 1, one for department 2 and one
// whose menu position has no department. Each test varies the printers and the screens and looks
// at which items end up in work.
class InWorkTest : public OrderFlowsTest
{
protected:
    void SetUp() override
    {
        OrderFlowsTest::SetUp();
        insertRow(QStringLiteral("department"), {{"id", 1}, {"name", "Кухня"}, {"created_at", 1}});
        insertRow(QStringLiteral("department"), {{"id", 2}, {"name", "Бар"}, {"created_at", 2}});
        addMenu(1, 100, {{"department_id", 1}});
        addMenu(2, 100, {{"department_id", 2}});
        addMenu(3, 100);
        current = addOrder();
        sale = addReceipt(current);
        kitchen = addItem(sale, 1);
        bar = addItem(sale, 2);
        noDepartment = addItem(sale, 3);
    }
    QStringList send() { return run(QStringLiteral("change_receipt_item_in_work"), {{"uuid", current.uuid}}); }
    // Reads the row again by its uuid; the copies kept from SetUp would go on showing the state
    // before the send.
    bool inWork(const ReceiptItem& row) { return item(row.uuid).in_work; }
    // Replaces the whole point configuration with a default one apart from this flag.
    void screens(bool on)
    {
        PointConfig point;
        point.is_module_screens = on;
        env->pointConfig.setValue(point);
    }

    Order current;
    Receipt sale;
    ReceiptItem kitchen;
    ReceiptItem bar;
    ReceiptItem noDepartment;
};

TEST_F(InWorkTest, NoPrinterAndNoScreens)
{
    EXPECT_EQ(send(), QStringList({"Нет принтеров для печати", "Проверьте настройки принтеров"}));
    EXPECT_FALSE(inWork(kitchen));
    EXPECT_FALSE(inWork(bar));
    EXPECT_EQ(count(QStringLiteral("sync")), 0);
    EXPECT_TRUE(signalled.isEmpty());
}

TEST_F(InWorkTest, ScreensTakeTheItemsWithoutAPrinter)
{
    screens(true);
    EXPECT_EQ(send(), QStringList());
    EXPECT_TRUE(inWork(kitchen));
    EXPECT_TRUE(inWork(bar));
    EXPECT_FALSE(inWork(noDepartment));
    // The outbox row names `in_work` alone, so synchronization sends no field that the flow left
    // untouched.
    EXPECT_EQ(outboxKeys(QStringLiteral("receipt_item"), kitchen.uuid), QStringList({keys({"in_work"})}));
    EXPECT_EQ(signalled.size(), 2); // one per department
    // Nothing is left to send: a second call does nothing.
    signalled.clear();
    // The item without a department is still out of work at this point, yet it counts neither as
    // something to send nor as an error.
    EXPECT_EQ(send(), QStringList());
    EXPECT_TRUE(signalled.isEmpty());
}

TEST_F(InWorkTest, PrintedDepartmentsGoToWorkFailedOnesStayOut)
{
    KitchenPrinters printers;
    printers.printers = {1, 2};
    printers.failing = {2};
    services.printService = &printers;
    // The answer is the title and description of the printer's exception, although the kitchen's
    // items did go to work: a partial failure is reported and the successful part is kept.
    EXPECT_EQ(send(), QStringList({"Принтер не подключен", "Проверьте принтер"}));
    EXPECT_TRUE(inWork(kitchen));
    EXPECT_FALSE(inWork(bar));
    ASSERT_EQ(printers.printed.size(), 2);
    EXPECT_EQ(printers.printed.first().departmentName, QStringLiteral("Кухня"));
    EXPECT_FALSE(printers.printed.first().deleted);

    // A removed item that was sent gets a ticket of its own, marked deleted.
    printers.failing.clear();
    printers.printed.clear();
    // Puts the row in the state of a removed item with a write-off reason whose removal the
    // kitchen has not yet been told about.
    exec(QStringLiteral("UPDATE receipt_item SET deleted_at = 5, in_work = 0, warehouse_writeoff_reason_uuid = 'r'"
                        " WHERE uuid = ?"),
         {kitchen.uuid});
    EXPECT_EQ(send(), QStringList());
    ASSERT_EQ(printers.printed.size(), 2);
    // The bar's item, left out by the failed print, is sent again first; the ticket of the removed
    // item follows.
    EXPECT_EQ(printers.printed.at(0).departmentId, 2);
    EXPECT_FALSE(printers.printed.at(0).deleted);
    EXPECT_EQ(printers.printed.at(1).departmentId, 1);
    EXPECT_TRUE(printers.printed.at(1).deleted);
    EXPECT_TRUE(inWork(kitchen));
    EXPECT_TRUE(inWork(bar));
    // The service is a local of this test and `services` holds a plain pointer to it, so the
    // pointer is cleared before the object goes.
    services.printService = nullptr;
}

// A send that leaves a department's items behind names them; nothing is
// reported as sent while items stay out of work.
TEST_F(InWorkTest, ItemsOfADepartmentWithoutAPrinterAreNamed)
{
    // A second bar item, so that the message has to list every item left behind and not one per
    // department: "dish 2, dish 2".
    const ReceiptItem second = addItem(sale, 2);
    struct Case
    {
        QSet<int> printers;
        bool screens;
        QStringList result;
        bool kitchenInWork;
        bool barInWork;
    };
    // With a printer for department 1 alone the bar's two items stay out and are named. Switching
    // the screens on for the same printers lets the screens take them, and the answer is empty.
    const QList<Case> cases{
        {{1}, false, {"Не отправлено в цех «Бар»: нет принтера", "Не отправлены: dish 2, dish 2"}, true, false},
        {{2}, false, {"Не отправлено в цех «Кухня»: нет принтера", "Не отправлены: dish 1"}, false, true},
        {{1}, true, {}, true, true},
    };
    for (const Case& c : cases) {
        // Each case starts with nothing in work; items sent by the case before would otherwise be
        // skipped.
        exec(QStringLiteral("UPDATE receipt_item SET in_work = 0"));
        screens(c.screens);
        KitchenPrinters printers;
        printers.printers = c.printers;
        services.printService = &printers;
        EXPECT_EQ(send(), c.result) << c.screens;
        EXPECT_EQ(inWork(kitchen), c.kitchenInWork);
        EXPECT_EQ(inWork(bar), c.barInWork);
        EXPECT_EQ(inWork(second), c.barInWork);
        services.printService = nullptr;
    }
}

// Each round starts two order creations, three item creations and three status changes at once on
// one store. None may fail, meet a lock error or share an order number with another.
TEST_F(OrderFlowsTest, ConcurrentStatusAndCreateFlows)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // A round has eight flows, so on a machine with few cores the pool is raised to ten threads to
    // let them overlap. The old limit is put back after the rounds, as the pool is shared by the
    // process.
    pool->setMaxThreadCount(std::max(threads, 10));

    addNomenclature(10, QStringLiteral("product"), QStringLiteral("simple"));
    addMenu(1, 100, {{"nomenclature_id", 10}});
    const Order first = addOrder();
    const Receipt sale = addReceipt(first);
    QList<ReceiptItem> cooking;
    for (int i = 0; i < 16; ++i)
        cooking << addItem(sale, 1, {{"in_work", true}, {"recipe_id", i}}); // one kitchen row each

    LogCapture log;
    constexpr int Rounds = 4;
    int creates = 0;
    int items = 0;
    for (int round = 0; round < Rounds; ++round) {
        QList<std::shared_ptr<IFlow>> flows;
        QList<QFuture<QList<QJSValue>>> futures;
        // Keeps both the future and the flow: the shared pointer holds the flow object alive until
        // every future of its round has been waited for.
        auto start = [&](const QString& key, const QJsonObject& args) {
            std::shared_ptr<IFlow> flow(FlowFactory::create(key, env.get(), services, args));
            futures << flow->run();
            flows << flow;
        };
        for (int i = 0; i < 2; ++i, ++creates)
            start(QStringLiteral("create_order"), {});
        for (int i = 0; i < 3; ++i, ++items)
            start(QStringLiteral("create_receipt_item"), {{"id", 1}, {"qty", 1}});
        for (int i = 0; i < 3; ++i) {
            // The index runs from 0 to 11 over the four rounds, below the 16 rows, so no row gets
            // two status changes and the counts at the end are exact.
            const ReceiptItem& row = cooking.at((round * 3 + i) % cooking.size());
            start(QStringLiteral("receipt_item_status"), {{"uuid", row.uuid}, {"receipt_uuid", sale.uuid}, {"menu_id", 1}});
        }
        for (const auto& future : futures) {
            waitFor(future, 60000);
            ASSERT_TRUE(future.isFinished());
            EXPECT_FALSE(FlowResult::isFailure(future.result())) << resultTexts(future.result()).join(' ').toStdString();
        }
    }
    QCoreApplication::processEvents();
    pool->setMaxThreadCount(threads);

    EXPECT_FALSE(log.contains(QStringLiteral("locked")));
    EXPECT_EQ(count(QStringLiteral("order")), 1 + creates);
    EXPECT_EQ(count(QStringLiteral("order"), QStringLiteral("number IN (SELECT number FROM `order` GROUP BY number"
                                                            " HAVING COUNT(*) > 1)")),
              0);
    EXPECT_EQ(count(QStringLiteral("receipt_item")), cooking.size() + items);
    // Every written record has its outbox row, and every outbox row its record.
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'order'")), creates);
    // 16 prepared items less the 12 that got a status change leaves 4 without an outbox row. The
    // created items must all have theirs, or the count would be higher.
    EXPECT_EQ(count(QStringLiteral("receipt_item"),
                    QStringLiteral("uuid NOT IN (SELECT entity_uuid FROM sync WHERE name = 'receipt_item')")),
              cooking.size() - Rounds * 3);
    EXPECT_EQ(count(QStringLiteral("receipt_item_status_at")), Rounds * 3);
    // An item is being prepared exactly as long as its status row has no ready time, so the two
    // counts agree whichever way the flows interleaved.
    EXPECT_EQ(count(QStringLiteral("receipt_item"), QStringLiteral("status = 'preparing'")),
              count(QStringLiteral("receipt_item_status_at"), QStringLiteral("ready_at IS NULL")));
}

} // namespace
