#pragma once

#include "flows/shift/ishiftflow.h"

// "close_personal_shift": closes a personal shift that is open.
//
// Params: "uuid" (default: the personal shift of the user the flow acts for:
// the terminal's own, or, for another device's user, that user's open shift
// under the general shift), "close_date" (Unix seconds, default now). Result:
// [] or (message, description).
class ClosePersonalShiftFlow : public IShiftFlow
{
public:
    ClosePersonalShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    qint64 closeDate;
};
