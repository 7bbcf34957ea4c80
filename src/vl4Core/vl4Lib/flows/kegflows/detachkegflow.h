#pragma once

#include "flows/kegflows/ikegflow.h"

// "detach_keg_flow": takes a keg off its tap (a keg on no tap is detached all
// the same).
//
// Params: "keg_uuid". Result: [] or (message, description).
class DetachKegFlow : public IKegFlow
{
public:
    DetachKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString kegUuid;
};
