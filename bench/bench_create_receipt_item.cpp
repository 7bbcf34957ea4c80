// create-receipt-item: adding one menu position to the current order, end to
// end (dispatch to result), on a store of 5,000 orders and 50,000 items,
// beside the floor of the same statements done straight through sqlite3 in
// one transaction: the reads any program adding the item needs (the order,
// its receipt, the menu position and its nomenclature, the order's items of
// that position) and the same writes (the item row and its outbox row).
//
// Its wall-clock figure is mostly the disk's sync of the commit, on both
// sides; the second line is the processor time per item (every thread of the
// process, the flow's pool thread included) against the floor's, which is
// what the program itself costs.

#include "benchcpu.h"
#include "benchfixture.h"

#include <QJsonObject>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::Store store;
    bench::Sqlite api;
    bench::Floor floor(api, store.path());

    constexpr const char* Name = "create-receipt-item";
    constexpr int Warmup = 5;
    constexpr double Goal = 2; // a new item is on the screen within twice a bare insert
    const int orders = store.orders();
    // Taps: VL_BENCH_SIZE_CREATE_RECEIPT_ITEM; the flow's orders and the floor's stay apart.
    const int Runs = std::min(bench::benchSize(Name, 200), orders / 2 - Warmup);

    std::vector<double> flowTimes;
    std::vector<double> floorTimes;
    std::vector<double> flowCpu; // microseconds of processor time per item
    std::vector<double> floorCpu;
    const qint64 before = store.logic->order(store.orderUuids.first()).items(Receipt::TYPE_FULL).result().size();
    for (int i = 0; i < Warmup + Runs; ++i) {
        // Each run adds to another order, so that every order keeps its size.
        store.env->currentOrder.setValue(store.orderAt(i));
        const qint64 outboxBefore = store.count(QStringLiteral("sync"));
        const bench::ThreadCpu::Times flowStart = bench::ThreadCpu::now();
        const double flowMs =
            store.dispatch(QStringLiteral("create_receipt_item"), QJsonObject{{"id", 1}, {"qty", 1}});
        const bench::ThreadCpu::Times flowEnd = bench::ThreadCpu::now();
        // No discount: the order and its receipt stay as they were, so the
        // flow writes the item and its outbox row, as the floor does.
        if (store.count(QStringLiteral("sync")) != outboxBefore + 1)
            bench::fail(std::string("the flow wrote another number of outbox rows than the floor"));

        const int floorOrder = orders - 1 - i;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        ReceiptItem item;
        item.uuid = bench::newUuid();
        item.receipt_uuid = store.receiptUuids.at(floorOrder);
        item.quantity = 1.0;
        item.menu_id = 1;
        item.nomenclature_uuid = QStringLiteral("nom-10");
        item.rr_status = ReceiptItemRrStatus::PENDING_STATUS;
        item.created_at = now;
        item.updated_at = now;
        item.created_by = bench::Store::UserId;
        item.menu_price = 250;
        item.price = 250;
        item.total = 250;
        item.status = ReceiptItemStatus::PENDING_STATUS;
        for (const char* field : {"receipt_uuid", "quantity", "menu_id", "nomenclature_uuid", "markcode", "rr_status",
                                  "rr_description", "lmchz_status", "oism_status", "tspiot_status", "created_by",
                                  "menu_price", "is_recipe_change", "price", "status", "total"})
            item.markChanged(field);
        const bench::ThreadCpu::Times floorStart = bench::ThreadCpu::now();
        const double floorMs = floor.run(
            {{QStringLiteral("SELECT * FROM `order` WHERE uuid = ?"), {store.orderUuids.at(floorOrder)}},
             {QStringLiteral("SELECT * FROM receipt WHERE order_uuid = ? AND deleted_at IS NULL AND type = ?"),
              {store.orderUuids.at(floorOrder), Receipt::TYPE_FULL}},
             {QStringLiteral("SELECT * FROM menu WHERE id = ?"), {item.menu_id}},
             {QStringLiteral("SELECT * FROM nomenclature WHERE id = (SELECT nomenclature_id FROM menu WHERE id = ?)"),
              {item.menu_id}},
             {QStringLiteral("SELECT * FROM receipt_item WHERE receipt_uuid = ? AND deleted_at IS NULL AND menu_id = ?"
                             " AND IFNULL(recipe_id, 0) = 0"),
              {item.receipt_uuid, item.menu_id}},
             bench::recordWrite(item), bench::syncWrite(item.tableName(), item.uuid, item.changesToJson())});
        const bench::ThreadCpu::Times floorEnd = bench::ThreadCpu::now();
        if (i >= Warmup) {
            flowTimes.push_back(flowMs);
            floorTimes.push_back(floorMs);
            flowCpu.push_back(bench::ThreadCpu::between(flowStart, flowEnd));
            floorCpu.push_back(bench::ThreadCpu::between(floorStart, floorEnd));
        }
    }

    const qint64 after = store.logic->order(store.orderUuids.first()).items(Receipt::TYPE_FULL).result().size();
    if (after != before + 1)
        bench::fail(std::string("the flow did not add the item"));
    // Each flow run is paired with the floor run right after it.
    bench::pairedReport(bench::benchLabel(Name, Runs).c_str(), flowTimes, floorTimes, "ms", Goal);
    // What the program costs beside the disk: the processor time of a tap
    // within twice that of the bare statements.
    bench::pairedReport(bench::benchLabel("create-receipt-item-cpu", Runs).c_str(), flowCpu, floorCpu, "us", Goal);
    return 0;
}
