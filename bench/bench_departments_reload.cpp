// departments-reload: reloading the kitchen departments list with the counts
// of their items by status (DepartmentsViewModel: update() to the rows in the
// model) on a store of 1,000 open orders and 10,000 items, beside the floor
// of the same SELECT run straight through sqlite3 (prepared, bound, every row
// and column read).

#include "benchfixture.h"

#include "pages/departamentpage/models/departmentsviewmodel.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr const char* Name = "departments-reload";
    constexpr int ItemsPerOrder = 10;
    constexpr int DefaultItems = 10000;
    constexpr int Warmup = 5;
    constexpr double Goal = 3;
    // The items counted: VL_BENCH_SIZE_DEPARTMENTS_RELOAD, ten to an order.
    const int items = bench::benchSize(Name, DefaultItems);
    const int Runs = bench::runsAt(100, items, DefaultItems, 10);
    bench::Store store({std::max(1, items / ItemsPerOrder), ItemsPerOrder, true});
    bench::Sqlite api;
    bench::Floor floor(api, store.path());

    DepartmentsViewModel model(store.env.get());
    const TermianlConfig terminal = store.env->terminalConfig.value();
    const QString sql = DepartmentsViewModel::statement(!terminal.is_show_non_paid_orders, 0);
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

    if (model.rowCount() != floorRows || model.rowCount() != bench::Store::Departments)
        bench::fail(QStringLiteral("the model lists %1 departments, the floor %2").arg(model.rowCount()).arg(floorRows));
    int counted = 0;
    for (const DepartmentRow& row : model.rows())
        counted += row.pendingCount + row.prepareCount + row.readyCount;
    if (counted != store.orders() * store.itemsPerOrder())
        bench::fail(QStringLiteral("the departments count %1 items").arg(counted));
    std::printf("departments-reload: %d departments counting %d items\n", int(model.rowCount()), counted);
    // Each run is paired with the floor run right after it.
    bench::pairedReport(bench::benchLabel(Name, counted).c_str(), reloads, floors, "ms", Goal);
    return 0;
}
