#pragma once

#include "flows/kegflows/ikegflow.h"

// "spill_keg_flow": writes a volume of a keg off as spilled. Its refusals
// (no such keg, more than is left, a volume that would make the used volume
// negative) answer with the message alone and log nothing.
//
// Params: "keg_uuid", "quantity" (the volume, fractions allowed). Result: []
// or (message) or (message, description).
class SpillKegFlow : public IKegFlow
{
public:
    SpillKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString kegUuid;
    double quantity;
};
