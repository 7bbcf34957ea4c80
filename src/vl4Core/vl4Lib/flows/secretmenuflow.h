#pragma once

#include "flows/iflow.h"

// "secret_menu" ({"useHttps": bool, "ignoreSslError": bool, "lvlPushLog":
// 0..4}, each key optional): the service menu's settings. They are written
// to the `config` table under "service-menu" (merged with what was stored
// before), where the environment service reads them at every start, and then
// applied to the running environment. Other keys are not settings of the
// menu and are ignored; a key of the wrong type refuses the whole request
// and changes nothing.
//
// Results: [] stored and applied; ["Не удалось сохранить настройки", why]
// when a value is of the wrong kind, the row cannot be written, or the
// environment does not hold the values afterwards.
class SecretMenuFlow : public IFlow
{
public:
    SecretMenuFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    ENVService* envService;
};
