#include "flows/authpincodeflow.h"

#include "appcore/appenv.h"
#include "entities/user.h"
#include "exceptions/appexception.h"
#include "flows/flowtexts.h"
#include "flows/signinshifts.h"
#include "models/usermodel.h"
#include "utils/logmessage.h"

#include <QObject>
#include <QtConcurrent>

AuthPinCodeFlow::AuthPinCodeFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("auth_pincode_flow")),
      m_code(params.value(QStringLiteral("code")).toString()),
      m_userModel(env ? &env->userModel : nullptr)
{
}

QFuture<QList<QJSValue>> AuthPinCodeFlow::run()
{
    return QtConcurrent::run([this] { return body(); });
}

QList<QJSValue> AuthPinCodeFlow::body()
{
    try {
        User user;
        if (!m_code.isEmpty() && m_userModel)
            user = m_userModel->getByPin(m_code);
        // Only an active user that is not deleted signs in.
        if (!user.isValid() || !user.is_active || user.deleted_at != 0)
            return {QJSValue(FlowTexts::tr(FlowTexts::WrongCode))};

        env->currentUser.setValue(user);
        SignInShifts::restore(env, logicService, user);
        return {QJSValue(false)};
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[FLOW][AUTHPINCODE] status=error msg=", e.message(), " desc=", e.description());
        return {QJSValue(e.message()), QJSValue(e.description())};
    } catch (const std::exception& e) {
        VL_LOG_CRITICAL("[FLOW][AUTHPINCODE] status=error msg=", e.what());
        return {QJSValue(QObject::tr("Не удалось выполнить вход")), QJSValue(QString::fromUtf8(e.what()))};
    } catch (...) {
        VL_LOG_CRITICAL("[FLOW][AUTHPINCODE] status=error msg=unknown failure");
        return {QJSValue(QObject::tr("Не удалось выполнить вход"))};
    }
}

VL_REGISTER_FLOW(AuthPinCodeFlow, "auth_pin_code")
