/*
 * Empties the terminal's current order by setting a default Order, whose empty uuid stands for no
 * selection, and returns a future that is already finished, so a caller has nothing to wait for.
 */
#include "flows/order/resetselectedorderflow.h"

#include "appcore/appenv.h"

VL_REGISTER_FLOW(ResetSelectedOrderFlow, "reset_selected_order")

ResetSelectedOrderFlow::ResetSelectedOrderFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("reset_selected_order"),
                VL_FLOW_LOG("[FLOW][RESETSELECTEDORDER] status=error msg="))
{
}

QFuture<QList<QJSValue>> ResetSelectedOrderFlow::run()
{
    env->currentOrder.setValue(Order());
    return QtFuture::makeReadyFuture(QList<QJSValue>{QJSValue(false)});
}
