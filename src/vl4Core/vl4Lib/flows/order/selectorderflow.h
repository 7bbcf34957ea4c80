#pragma once

#include "flows/flowframe.h"

// "select_order": loads one order by its uuid (deleted or not) and makes it
// the terminal's current order, on the application's main thread. Writes
// nothing.
//
// Params: "uuid". Result: [] when selected; ["Заказ не найден"] when no
// order has that uuid; (message, description) on a database failure.
class SelectOrderFlow : public FlowFrame
{
public:
    SelectOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString uuid;
};
