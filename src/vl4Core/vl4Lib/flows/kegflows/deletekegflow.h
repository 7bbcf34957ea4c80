#pragma once

#include "flows/kegflows/ikegflow.h"

// "delete_keg_flow": marks a keg deleted. A deleted keg no longer occupies
// its tap.
//
// Params: "keg_uuid". Result: [] or (message, description).
class DeleteKegFlow : public IKegFlow
{
public:
    DeleteKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString kegUuid;
};
