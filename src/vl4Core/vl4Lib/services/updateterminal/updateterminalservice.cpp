#include "services/updateterminal/updateterminalservice.h"

UpdateTerminalService::UpdateTerminalService(AppEnv* env, QObject* parent) : IService(parent), m_env(env) {}

void UpdateTerminalService::run() {}

void UpdateTerminalService::stop() {}
