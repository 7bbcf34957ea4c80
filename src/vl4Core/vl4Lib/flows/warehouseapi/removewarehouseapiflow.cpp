/*
 * Checks the document type, then lets the id choose between two ways to delete: dropping requests
 * that are still queued, or queueing a delete request for the cloud.
 */
#include "flows/warehouseapi/removewarehouseapiflow.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"

VL_REGISTER_FLOW(RemoveWarehouseApiFlow, "remove_warehouse_api_flow")

RemoveWarehouseApiFlow::RemoveWarehouseApiFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IWarehouseApiFlow(env, services, params, QStringLiteral("remove_warehouse_api_flow"),
                        VL_FLOW_LOG("[FLOW][REMOVEWAREHOUSEAPI] status=error msg=")),
      id(intParam(params.value(QStringLiteral("id")))),
      uuid(textParam(params.value(QStringLiteral("uuid"))))
{
}

QFuture<QList<QJSValue>> RemoveWarehouseApiFlow::run()
{
    return runOnPool([this]() -> QList<QJSValue> {
        requireKnownResource();
        // An id of 0 counts as no id, and then the uuid is the only handle on the document, so it
        // must not be empty.
        if (id == 0) {
            if (uuid.isEmpty())
                throw TextException(FlowTexts::tr(FlowTexts::DocumentNotGiven), QString());
            env->syncModel.removeHttpEntity(uuid).waitForFinished();
            return {};
        }
        // Written as the point's wall-clock time: 21:30 UTC at a UTC+3 point gives 00:30 of the
        // next day.
        const QString deletedAt =
            QDateTime::currentDateTime().toTimeZone(pointZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        queue(uuid, QJsonObject{{QStringLiteral("type_operation"), QStringLiteral("delete")},
                                {QStringLiteral("id"), id},
                                {QStringLiteral("deleted_at"), deletedAt}});
        return {};
    });
}
