// receipt-items-reload: reloading the kitchen's list of receipt items not yet
// ready, with their orders, tables, halls and waiters (SqlReceiptItemsModel:
// update() to the rows in the model) on a store of 1,000 open orders and
// 10,000 items, beside the floor of the same SELECT run straight through
// sqlite3 (prepared, bound, every row and column read). The items in the
// store: VL_BENCH_SIZE_RECEIPT_ITEMS_RELOAD (benchsize.h), ten to an order.

#include "benchfixture.h"

#include "pages/receiptitemspage/models/sqlreceiptitemsmodel.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr const char* Name = "receipt-items-reload";
    constexpr int ItemsPerOrder = 10;
    constexpr int DefaultItems = 10000;
    constexpr int Warmup = 5;
    constexpr double Goal = 3;
    const int items = bench::benchSize(Name, DefaultItems);
    const int Runs = bench::runsAt(100, items, DefaultItems, 10);
    bench::Store store({std::max(1, items / ItemsPerOrder), ItemsPerOrder, true});
    bench::Sqlite api;
    bench::Floor floor(api, store.path());

    SqlReceiptItemsModel model(store.env.get());
    const TermianlConfig terminal = store.env->terminalConfig.value();
    const QString sql =
        SqlReceiptItemsModel::statement(terminal.is_group_receipt_item, !terminal.is_show_non_paid_orders, 0);
    const QVariantList values{store.shift.uuid};

    std::vector<double> reloads;
    std::vector<double> floors;
    qsizetype floorRows = 0;
    for (int i = 0; i < Warmup + Runs; ++i) {
        const double reload = bench::reloadMs(model);
        const double base = floor.select(sql, values, &floorRows);
        if (i >= Warmup) {
            reloads.push_back(reload);
            floors.push_back(base);
        }
    }

    // Every item that is not ready is a row of its own (each has its own recipe).
    int notReady = 0;
    for (int i = 0; i < store.itemsPerOrder(); ++i) {
        if (bench::Store::statusOf(i, store.itemsPerOrder()) != ReceiptItemStatus::READY_STATUS)
            ++notReady;
    }
    if (model.rowCount() != floorRows || model.rowCount() != store.orders() * notReady)
        bench::fail(QStringLiteral("the model lists %1 items, the floor %2").arg(model.rowCount()).arg(floorRows));
    std::printf("receipt-items-reload: %d rows\n", int(model.rowCount()));
    // Each run is paired with the floor run right after it.
    bench::pairedReport(bench::benchLabel(Name, items).c_str(), reloads, floors, "ms", Goal);
    return 0;
}
