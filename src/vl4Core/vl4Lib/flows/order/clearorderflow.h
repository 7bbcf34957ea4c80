#pragma once

#include "flows/flowframe.h"

// "clear_order": empties an order without removing it: its live sale
// receipts and their live items are removed softly (the items with a
// write-off reason and out of work), and what the items poured from kegs is
// given back to the kegs. The order row is not changed.
//
// Params: "uuid" (the order), "reason_uuid". Result: [] on success,
// (message, description) on failure.
class ClearOrderFlow : public FlowFrame
{
public:
    ClearOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString uuid;
    QString reason_uuid;
};
