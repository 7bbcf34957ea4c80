#pragma once

#include "flows/warehouseapi/iwarehouseapiflow.h"

// "save_warehouse_api_flow": queues a warehouse document for the cloud: a new
// one (no "id") as a POST, a known one as a PATCH, which always carries the
// document's uuid. A document dated before the closing date of financial
// transactions is refused.
//
// Params: "args" (the document), "tableName" ("warehouse_invoice",
// "warehouse_writeoff", "warehouse_inventory"). Result: [] or (message,
// description).
class SaveWarehouseApiFlow : public IWarehouseApiFlow
{
public:
    SaveWarehouseApiFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    // Throws `refusal` when the document's date (in `format`) lies before the
    // closing date, or cannot be read while one is set.
    void requireAfterClosing(const QString& key, const QString& format, const char* refusal) const;

    QJsonObject document;
};
