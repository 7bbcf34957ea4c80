#include "flows/iflow.h"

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
