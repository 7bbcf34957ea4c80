// receipt-item-status: the cook's tap that moves a receipt item from
// "pending" to "preparing", end to end (dispatch to result), on a store of
// 5,000 orders and 50,000 items, beside the floor of the same writes (the
// item row, its status-time row and their two outbox rows) done straight
// through sqlite3 in one transaction.

#include "benchfixture.h"

#include "entities/receiptitemstatusat.h"

#include <QJsonObject>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::Store store;
    bench::Sqlite api;
    bench::Floor floor(api, store.path());

    constexpr const char* Name = "receipt-item-status";
    constexpr int Warmup = 5;
    constexpr double Goal = 2; // as every other write a tap makes
    const int orders = store.orders();
    const int perOrder = store.itemsPerOrder();
    // Taps: VL_BENCH_SIZE_RECEIPT_ITEM_STATUS; the flow's orders and the floor's stay apart.
    const int Runs = std::min(bench::benchSize(Name, 200), orders / 2 - Warmup);

    std::vector<double> flowTimes;
    std::vector<double> floorTimes;
    for (int i = 0; i < Warmup + Runs; ++i) {
        // The flow moves the first item of one order...
        const int flowOrder = i;
        const QJsonObject args{{"uuid", store.itemUuids.at(flowOrder * perOrder)},
                               {"receipt_uuid", store.receiptUuids.at(flowOrder)},
                               {"menu_id", bench::Store::menuIdOf(flowOrder, 0, perOrder)}};
        const qint64 outboxBefore = store.count(QStringLiteral("sync"));
        const double flowMs = store.dispatch(QStringLiteral("receipt_item_status"), args);
        // The floor writes what the flow wrote: one item, one status time and their outbox rows.
        if (store.count(QStringLiteral("sync")) != outboxBefore + 2)
            bench::fail(std::string("the flow wrote another number of outbox rows than the floor"));

        // ...and the floor writes the same rows for an item of another order.
        const int floorOrder = orders - 1 - i;
        ReceiptItem item = store.logic->receiptItem(store.itemUuids.at(floorOrder * perOrder)).item().result();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        item.status = ReceiptItemStatus::PREPARING_STATUS;
        item.updated_at = now;
        item.markChanged("status");
        const ReceiptItemStatusAt record = ReceiptItemStatusAt::startPreparing(item, now);
        const double floorMs = floor.run({bench::recordWrite(item), bench::recordWrite(record),
                                          bench::syncWrite(item.tableName(), item.uuid, item.changesToJson()),
                                          bench::syncWrite(record.tableName(), record.uuid, record.changesToJson())});
        if (i >= Warmup) {
            flowTimes.push_back(flowMs);
            floorTimes.push_back(floorMs);
        }
    }

    const ReceiptItem moved = store.logic->receiptItem(store.itemUuids.at(0)).item().result();
    if (moved.status != ReceiptItemStatus::PREPARING_STATUS)
        bench::fail(std::string("the flow did not move the item"));
    // Each run is paired with the floor run right after it.
    bench::pairedReport(bench::benchLabel(Name, Runs).c_str(), flowTimes, floorTimes, "ms", Goal);
    return 0;
}
