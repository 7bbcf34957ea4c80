#include "services/syncdb/localsyncdbservice.h"

LocalSyncDBService::LocalSyncDBService(AppEnv* env, LogicService* logic, QObject* parent)
    : ILocalSyncDbService(parent), m_env(env), m_logic(logic)
{
}

bool LocalSyncDBService::isConnect()
{
    return false;
}

void LocalSyncDBService::run()
{
}

void LocalSyncDBService::stop()
{
}
