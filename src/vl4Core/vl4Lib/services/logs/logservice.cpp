#include "services/logs/logservice.h"

LogService::LogService(VLAPI* api, AppEnv* env, QObject* parent) : ILogService(parent), m_api(api), m_env(env) {}

void LogService::run() {}

void LogService::stop() {}
