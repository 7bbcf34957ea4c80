#include "services/remotecontrol/remotecontrolservice.h"

RemoteControlService::RemoteControlService(AppEnv* env, QObject* parent) : IService(parent), m_env(env) {}

void RemoteControlService::run() {}

void RemoteControlService::stop() {}
