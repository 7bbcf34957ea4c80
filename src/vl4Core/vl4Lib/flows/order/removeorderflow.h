#pragma once

#include "flows/flowframe.h"

// "remove_order": removes an order softly (its deleted_at), together with the
// live table booking opened into it and the booking's table links, each with
// its outbox row; then the terminal has no current order. Only an order
// without live items, paid or printed receipts passes the removal rule.
//
// Params: "uuid". Result: [] on success, (message, description) on failure.
class RemoveOrderFlow : public FlowFrame
{
public:
    RemoveOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

    // The current UTC time in the text form of the booking tables.
    static QString bookingTime();

private:
    QString uuid;
};
