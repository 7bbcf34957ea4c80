#include "services/syncdb/waitersyncdbservice.h"

#include "appcore/appenv.h"

WaiterSyncDBService::WaiterSyncDBService(AppEnv* env, LogicService* logic, QObject* parent)
    : ILocalSyncDbService(parent), m_env(env), m_logic(logic)
{
}

bool WaiterSyncDBService::isConnect()
{
    return m_env && m_env->waiterConfig.value().host_ip == QLatin1String("demodata");
}

QString WaiterSyncDBService::sendRunFlow(const QString& flowName, const QJsonObject& args)
{
    Q_UNUSED(flowName)
    Q_UNUSED(args)
    return {};
}

void WaiterSyncDBService::run()
{
}

void WaiterSyncDBService::stop()
{
}
