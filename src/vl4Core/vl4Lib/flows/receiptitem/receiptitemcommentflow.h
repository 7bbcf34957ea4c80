#pragma once

#include "flows/flowframe.h"

// "change_receipt_item_comment": writes one comment into the listed receipt
// items (an empty comment clears it).
//
// Params: "comment" (text), "uuids_array" (item uuids). Result: [] on
// success, (message, description) on failure.
class ReceiptItemCommentFlow : public FlowFrame
{
public:
    ReceiptItemCommentFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString comment;
    QStringList uuids;
};
