#pragma once

#include "appcore/appservices.h"

#include <QJsonObject>
#include <QString>

class AppEnv;
class IFlow;

// Turns a flow key and its arguments into a new flow object.
class FlowFactory
{
public:
    // A new flow (owned by the caller), never null: a key that is not
    // registered (exact match) is logged and yields an UnknownFlow.
    static IFlow* create(const QString& name, AppEnv* env, const AppServices& services, const QJsonObject& params);

    // Whether a flow is registered under the key.
    static bool isRegistered(const QString& name);
};
