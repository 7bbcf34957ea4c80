/*
 * Replaces the environment's current user with a default-constructed one and returns a future that
 * is already finished, without opening a transaction.
 */
#include "flows/logoutuserflow.h"

#include "appcore/appenv.h"
#include "entities/user.h"

LogoutUserFlow::LogoutUserFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("logout_user_flow"))
{
}

QFuture<QList<QJSValue>> LogoutUserFlow::run()
{
    env->currentUser.setValue(User());
    return QtFuture::makeReadyFuture(QList<QJSValue>());
}

VL_REGISTER_FLOW(LogoutUserFlow, "logout_user")
