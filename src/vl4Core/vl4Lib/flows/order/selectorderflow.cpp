/*
 * Looks an order up asynchronously and puts it into the environment as the current one. The
 * continuation and the failure handler both get the application object as their context, and no
 * transaction is opened.
 */
#include "flows/order/selectorderflow.h"

#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"

#include <QCoreApplication>

VL_REGISTER_FLOW(SelectOrderFlow, "select_order")

SelectOrderFlow::SelectOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("select_order_flow"),
                VL_FLOW_LOG("[FLOW][SELECTORDER] status=error msg=", 3)),
      uuid(params.value(QStringLiteral("uuid")).toString())
{
}

QFuture<QList<QJSValue>> SelectOrderFlow::run()
{
    QObject* app = QCoreApplication::instance();
    return vl::onFailed(vl::then(logicService->order(uuid).order(), app,
                            [this](const Order& order) -> QList<QJSValue> {
                                // A missing order is an ordinary one-element result and does not
                                // pass through failure(); the order selected before stays current.
                                if (order.uuid.isEmpty())
                                    return {QJSValue(FlowTexts::tr(FlowTexts::OrderNotFound))};
                                env->currentOrder.setValue(order);
                                return {};
                            }),
        app, [this](const AppException& error) { return failure(error); });
}
