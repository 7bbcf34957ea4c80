#pragma once

#include "flows/warehouseapi/iwarehouseapiflow.h"

// "remove_warehouse_api_flow": deletes a warehouse document: one the cloud
// has (an "id") by a queued DELETE; one it never received (no "id", a "uuid")
// by dropping its queued requests.
//
// Params: "id", "uuid", "tableName". Result: [] or (message, description).
class RemoveWarehouseApiFlow : public IWarehouseApiFlow
{
public:
    RemoveWarehouseApiFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    int id;
    QString uuid;
};
