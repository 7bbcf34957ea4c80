/*
 * Looks a user up by PIN code or by the remembered id, makes the result the current user and then
 * has the shifts restored for it. The two ways differ when nobody qualifies: a wrong code returns
 * early and leaves the current user untouched, while an unusable remembered user clears it.
 */
#include "flows/initflow.h"

#include "appcore/appenv.h"
#include "entities/user.h"
#include "exceptions/appexception.h"
#include "flows/flowtexts.h"
#include "flows/signinshifts.h"
#include "models/usermodel.h"
#include "repos/entityrepo.h"
#include "services/syncdb/waiterconfig.h"
#include "utils/logmessage.h"

#include <QJsonDocument>
#include <QtConcurrent>

namespace {

bool maySignIn(const User& user)
{
    return user.isValid() && user.is_active && user.deleted_at == 0;
}

} // namespace

InitUserFlow::InitUserFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("init_user_flow")),
      m_code(params.value(QStringLiteral("code")).toString()),
      m_userModel(env ? &env->userModel : nullptr)
{
}

QFuture<QList<QJSValue>> InitUserFlow::run()
{
    return QtConcurrent::run([this] { return body(); });
}

QList<QJSValue> InitUserFlow::body()
{
    try {
        // Users written a moment ago must be found.
        m_userModel->update().waitForFinished();

        User user;
        if (!m_code.isEmpty()) {
            user = m_userModel->getByPin(m_code);
            // A failure with a text of its own, as the PIN sign-in gives it
            // (a bare `true` reached the user as the message "true").
            if (!maySignIn(user))
                return {QJSValue(FlowTexts::tr(FlowTexts::WrongCode))};

            const QJsonObject stored =
                QJsonDocument::fromJson(EntityRepo::configValue(QStringLiteral("waiter-config")).toUtf8()).object();
            // Starts from the stored row, not from the environment's section, so that writing the
            // whole section back changes the user id without bringing in other values that differ
            // in memory.
            WaiterConfig config(stored);
            config.user_id = user.id;
            EntityRepo::setConfigValue(config.name(),
                                       QString::fromUtf8(QJsonDocument(config.toJson()).toJson(QJsonDocument::Compact)));
        } else {
            user = m_userModel->getById(env->waiterConfig.value().user_id);
            // An unusable user is swapped for an empty one instead of failing: with deleted_at at
            // 1700000000, for example, the program goes on with nobody signed in.
            if (!maySignIn(user))
                user = User();
        }

        env->currentUser.setValue(user);
        // Comes after the current user is set, and the user can be empty here when no code was
        // given.
        SignInShifts::restore(env, logicService, user);
        return {QJSValue(false)};
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[FLOW][INIT] status=error msg=", e.message(), " desc=", e.description());
        return {QJSValue(e.message()), QJSValue(e.description())};
    }
}

VL_REGISTER_FLOW(InitUserFlow, "init_user_flow")
