#pragma once

#include "flows/flowframe.h"

// "change_parameters_order_flow": changes the status, table, owner, comment
// and client of one order in one transaction, and makes it the terminal's
// current order. Attaching a client whose discount is a simple client
// discount ("client_simple") applies its percent to the order's receipts and
// items.
//
// Params: "order_uuid" (empty: the current order), "order_status",
// "client_uuid", "comment", "table_uuid" (a table of the store), "user_id" (a
// user of the store), "un_pin_client", "clear_comment". Result: [] on success,
// (message, description) on failure.
class ChangeParametersOrderFlow : public FlowFrame
{
public:
    ChangeParametersOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    // Applies the client's discount to the order's content; false when the
    // client has no simple client discount.
    bool applyClientDiscount(FlowTransaction& tx, Order& order);

    QString order_uuid;
    QString order_status;
    QString client_uuid;
    QString comment;
    QString table_uuid;
    int user_id;
    bool un_pin_client;
    bool clear_comment;
};
