#pragma once

#include "flows/iflow.h"

// The flow the factory hands out for a key that no flow is registered under:
// it answers at once with the failure "Неизвестное действие".
class UnknownFlow : public IFlow
{
public:
    UnknownFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;
};
