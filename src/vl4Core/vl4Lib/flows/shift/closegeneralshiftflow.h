#pragma once

#include "flows/shift/ishiftflow.h"

// "close_shift": closes the general shift the terminal holds, every personal
// shift still open under it, and records the closing cash balance. A shift
// that is already closed is left as it is (its amounts are written once).
//
// Params: "user_id" (default: the user the flow acts for), "close_date" (Unix
// seconds, default now), "comment", "cash_balance_json". Result: [null] or
// (message, description).
class CloseGeneralShiftFlow : public IShiftFlow
{
public:
    CloseGeneralShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    qint64 closeDate;
    QString comment;
    QJsonArray cashBalance;
};
