#include "flows/removedbflow.h"

#include "api/vlapiservice.h"
#include "appcore/appenv.h"
#include "exceptions/appexception.h"
#include "repos/logicservice.h"
#include "services/businessaccessservice.h"
#include "services/db/dbservice.h"
#include "services/env/envservice.h"
#include "services/logs/logservice.h"
#include "services/useraccess/useraccessservice.h"
#include "utils/logmessage.h"

#include <QMetaObject>
#include <QObject>

RemoveDbFlow::RemoveDbFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("remove_db_flow")), services(services)
{
}

QFuture<QList<QJSValue>> RemoveDbFlow::run()
{
    QList<QJSValue> result{QJSValue(false)};
    try {
        for (IService* service : services.list()) {
            if (service)
                service->stop();
        }

        env->reset();

        // The log store is emptied by the log service's clearLogs slot, where
        // the log service provides one.
        if (services.logService
            && services.logService->metaObject()->indexOfMethod("clearLogs()") >= 0)
            QMetaObject::invokeMethod(services.logService, "clearLogs", Qt::DirectConnection);

        if (services.dbService && !services.dbService->dropAllTables()) {
            VL_LOG_CRITICAL("[FLOW][REMOVEDB] status=error msg=the tables of the local store could not be dropped");
            result = {QJSValue(QObject::tr("Не удалось удалить базу данных")),
                      QJSValue(QObject::tr("Таблицы локальной базы не удалены"))};
        }

        if (services.apiService)
            services.apiService->requestSyncOff(); // not waited for; a failure goes unseen

        const QList<IService*> restarted{services.logService, services.dbService, services.envService,
                                         services.userAccessService, services.businessAccessService};
        for (IService* service : restarted) {
            if (service)
                service->run();
        }
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[FLOW][REMOVEDB] status=error msg=", e.message(), " desc=", e.description());
        result = {QJSValue(e.message()), QJSValue(e.description())};
    }
    return QtFuture::makeReadyFuture(std::move(result));
}

VL_REGISTER_FLOW(RemoveDbFlow, "remove_db")
