/*
 * Stores the client pointer; env is ignored, run and stop are empty.
 */
#include "services/crashdump/crashdumpservice.h"

CrashDumpService::CrashDumpService(AppEnv* env, VLAPI* api, QObject* parent) : IService(parent), m_api(api)
{
    Q_UNUSED(env)
}

void CrashDumpService::run() {}

void CrashDumpService::stop() {}
