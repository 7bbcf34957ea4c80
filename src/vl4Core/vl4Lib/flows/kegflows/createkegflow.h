#pragma once

#include "flows/kegflows/ikegflow.h"

// "create_keg_flow": a new keg of a menu position whose nomenclature is a
// keg, attached at once (and opened) when a free tap is given.
//
// Params: "menu_id", "quantity" (whole number), "tap_id", "produced_at",
// "expired_at", "rotted_at" (Unix seconds; the two dates stand for the end of
// their day), "markcode", "rr_status", "rr_description". Result: [] or
// (message, description).
class CreateKegFlow : public IKegFlow
{
public:
    CreateKegFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    KegFields fields;
};
