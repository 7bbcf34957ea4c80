/*
 * Fills in the general shift's uuid for callers that pass none.
 */
#include "repos/logicservice.h"

#include "appcore/appenv.h"

LogicService::LogicService(AppEnv* env, QObject* parent) : IService(parent), m_env(env) {}

ShiftLogic LogicService::shift(const QString& uuid) const
{
    // Without an environment the empty uuid is passed on unchanged.
    if (!uuid.isEmpty() || !m_env)
        return ShiftLogic(uuid);
    return ShiftLogic(m_env->generalShift.value().uuid);
}

void LogicService::run() {}

void LogicService::stop() {}
