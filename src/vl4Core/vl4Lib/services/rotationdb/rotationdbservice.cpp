#include "services/rotationdb/rotationdbservice.h"

RotationDBService::RotationDBService(AppEnv* env, QObject* parent) : IService(parent), m_env(env) {}

void RotationDBService::run() {}

void RotationDBService::stop() {}
