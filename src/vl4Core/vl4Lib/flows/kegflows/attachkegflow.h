#pragma once

#include "flows/kegflows/ikegflow.h"

// "attach_keg_flow": attaches a keg that hangs on no tap to a free tap; the
// first attachment opens the keg and sets its use-by time.
//
// Params: "keg_uuid", "tap_id", "rotted_at" (Unix seconds, not in the past).
// Result: [] or (message, description).
class AttachKegFlow : public IKegFlow
{
public:
    AttachKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString kegUuid;
    QString tapId;
    qint64 rottedAt;
};
