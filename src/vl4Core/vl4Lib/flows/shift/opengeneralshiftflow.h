#pragma once

#include "flows/shift/ishiftflow.h"

// "open_shift": opens the venue's general shift with its opening cash
// balance. One general shift is open at a time: of two requests at once the
// second finds the first one's shift stored and is refused.
//
// Params: "user_id" (default: the user the flow acts for), "uuid" (default: a
// new one), "open_date" (Unix seconds, default now), "comment",
// "cash_balance_json" (array of {"amount", "legal_entity_id"}), "number"
// (default: the next general shift number). Result: [null] or (message,
// description).
class OpenGeneralShiftFlow : public IShiftFlow
{
public:
    OpenGeneralShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString uuid;
    qint64 openDate;
    QString comment;
    QJsonArray cashBalance;
};
