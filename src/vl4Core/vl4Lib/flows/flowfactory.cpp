/*
 * Looks a flow key up in the registry and calls the creator stored under it, falling back to an
 * UnknownFlow. Both functions call linkAll() before they read the registry.
 */
#include "flows/flowfactory.h"

#include "flows/flowregistrations.h"
#include "flows/iflow.h"
#include "flows/unknownflow.h"
#include "utils/logmessage.h"

IFlow* FlowFactory::create(const QString& name, AppEnv* env, const AppServices& services, const QJsonObject& params)
{
    FlowRegistrations::linkAll();
    const auto& registry = FlowRegistry::instance();
    const auto it = registry.constFind(name);
    // A key with an empty creator, or a creator that returns null, falls through to the same
    // warning and UnknownFlow as a missing key, which keeps the result non-null.
    if (it != registry.constEnd() && it.value()) {
        if (IFlow* flow = it.value()(env, services, params))
            return flow;
    }
    VL_LOG_WARNING("[FLOW][FACTORY] status=error reason=unknown-flow-type name=", name);
    return new UnknownFlow(env, services, params);
}

bool FlowFactory::isRegistered(const QString& name)
{
    FlowRegistrations::linkAll();
    return FlowRegistry::instance().contains(name);
}
