#pragma once

#include "flows/iflow.h"

// "print_warehouse_report_flow": prints a warehouse report whose whole
// content is the arguments ({"title", "items"}). Result: [] printed, else
// [message, description].
class PrintWarehouseReportFlow : public IFlow
{
public:
    PrintWarehouseReportFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;
};
