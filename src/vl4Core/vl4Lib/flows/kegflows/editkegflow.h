#pragma once

#include "flows/kegflows/ikegflow.h"

// "edit_keg_flow": overwrites a keg's descriptive fields, its tap and its
// dates. A date sent back as the keg holds it stays as it is; any other date
// stands for the end of its day. A new tap must be free.
//
// Params: "keg_uuid", "menu_id", "quantity" (whole number), "tap_id",
// "produced_at", "opened_at", "expired_at", "rotted_at", "markcode",
// "rr_status", "rr_description". Result: [] or (message, description).
class EditKegFlow : public IKegFlow
{
public:
    EditKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QString kegUuid;
    qint64 openedAt;
    KegFields fields;
};
