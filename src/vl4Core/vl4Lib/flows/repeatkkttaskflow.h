#pragma once

#include "flows/iflow.h"

// "repeat_kkt_task" ({"uuid": the journal row of a fiscal task}): sends the
// stored task again to the register it was meant for, through the fiscal
// register service, which never sends a completed task again.
//
// Results: [] queued and answered; ["Задача не найдена"] for an unknown
// uuid; ["Не удалось повторить задачу", why] when the register or the
// service refuses.
class RepeatKktTaskFlow : public IFlow
{
public:
    RepeatKktTaskFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;
};
