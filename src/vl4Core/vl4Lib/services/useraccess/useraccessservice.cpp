#include "services/useraccess/useraccessservice.h"

UserAccessService::UserAccessService(AppEnv* env, QObject* parent) : IService(parent), m_env(env) {}

void UserAccessService::run() {}

void UserAccessService::stop() {}
