/*
 * Copies the service pointers out of AppServices for the derived flows and settles in whose name a
 * flow acts. actFor() stores the user that actingUser() later prefers.
 */
#include "flows/iflow.h"

#include "appcore/appenv.h"

IFlow::IFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name)
    : env(env),
      params(params),
      userAccessService(services.userAccessService),
      businessAccessService(services.businessAccessService),
      kktService(services.kktService),
      printService(services.printService),
      acquiringService(services.acquiringService),
      scanService(services.scanService),
      mathCoreService(services.mathCoreService),
      logicService(services.logicService),
      docsInBoxEgaisService(services.docsInBoxEgaisService),
      docsInBoxMarkingService(services.docsInBoxMarkingService),
      name(name)
{
}

IFlow::~IFlow() = default;

void IFlow::actFor(const User& user)
{
    m_peerUser = user;
    m_actsForPeer = true;
}

User IFlow::actingUser() const
{
    // The flag decides, not the user's validity: an empty peer user is returned as it is, never
    // replaced by the local one.
    if (m_actsForPeer)
        return m_peerUser;
    return env ? env->currentUser.value() : User();
}
