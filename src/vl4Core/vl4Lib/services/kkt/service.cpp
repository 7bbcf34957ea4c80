#include "services/kkt/service.h"

namespace Kkt {

Service::Service(AppEnv* env, QObject* parent) : AbstractService(parent), m_env(env) {}

void Service::run() {}

void Service::stop() {}

} // namespace Kkt
