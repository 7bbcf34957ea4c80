#pragma once

#include "flows/shift/ishiftflow.h"

// "open_personal_shift": opens a user's personal shift under the open general
// shift; the user must not have one open already.
//
// Params: "user_id" (default: the user the flow acts for), "parent_uuid"
// (default: the general shift), "uuid" (default: a new one), "open_date"
// (Unix seconds, default now), "number" (default: the user's next personal
// shift number). Result: [null] or (message, description).
class OpenPersonalShiftFlow : public IShiftFlow
{
public:
    OpenPersonalShiftFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString parentUuid;
    QString uuid;
    qint64 openDate;
};
