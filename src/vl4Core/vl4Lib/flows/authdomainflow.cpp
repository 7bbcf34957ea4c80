#include "flows/authdomainflow.h"

#include "api/vlapiservice.h"
#include "appcore/appenv.h"
#include "exceptions/appexception.h"
#include "exceptions/vlapiexception.h"
#include "repos/entityrepo.h"
#include "utils/logmessage.h"

#include <QObject>

namespace {

// The cloud's answer to a registration of a terminal whose uuid is already
// registered: the terminal may sign in.
constexpr int AlreadyRegistered = 1003;

QList<QJSValue> connectionFailed()
{
    return {QJSValue(QObject::tr("Не удалось подключиться к серверу.")),
            QJSValue(QObject::tr("Работа в режиме онлайн невозможна."))};
}

QFuture<QList<QJSValue>> finished(QList<QJSValue> result)
{
    return QtFuture::makeReadyFuture(std::move(result));
}

} // namespace

AuthDomainFlow::AuthDomainFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("auth_domain_flow")),
      apiService(services.apiService),
      domain(params.value(QStringLiteral("domain")).toString())
{
}

AuthDomainFlow::~AuthDomainFlow() = default;

QFuture<QList<QJSValue>> AuthDomainFlow::run()
{
    if (!apiService)
        return finished(connectionFailed());
    if (!env->domain.value().isEmpty())
        return requestToken();
    return requestRegistration();
}

QFuture<QList<QJSValue>> AuthDomainFlow::requestToken()
{
    return apiService->requestToken(domain).then([this](QFuture<QJsonObject> reply) -> QList<QJSValue> {
        try {
            reply.waitForFinished();
            // A support sign-in reads "domain/terminal-uuid"; only the domain
            // is the venue's and is kept.
            EntityRepo::setConfigValue(QStringLiteral("domain"), VLApiService::domainPart(domain));
        } catch (...) {
            return connectionFailed();
        }
        env->domain.lock();
        env->host.lock();
        env->uuid.lock();
        return {QJSValue(false)};
    });
}

QFuture<QList<QJSValue>> AuthDomainFlow::requestRegistration()
{
    return apiService->requestRegistration(domain)
        .then([this](QFuture<QJsonObject> reply) -> QFuture<QList<QJSValue>> {
            try {
                reply.waitForFinished();
                return finished({QJSValue(QObject::tr("Запрос на регистрацию отправлен"))});
            } catch (const VLAPIException& e) {
                if (e.code() == AlreadyRegistered) {
                    if (!env->domain.isLocked())
                        env->domain.setValue(VLApiService::domainPart(domain));
                    // Registered already: sign in at once. Going to the token
                    // request directly (rather than starting over) means a domain
                    // variable that stays empty - locked while empty, or an empty
                    // entered domain - cannot send the registration round again.
                    return requestToken();
                }
                VL_LOG_CRITICAL("[FLOW][AUTHDOMAIN] status=error msg=", e.message());
                return finished({QJSValue(e.message())});
            } catch (const AppException& e) {
                VL_LOG_CRITICAL("[FLOW][AUTHDOMAIN] status=error msg=", e.message());
                return finished({QJSValue(e.message())});
            }
        })
        .unwrap();
}

VL_REGISTER_FLOW(AuthDomainFlow, "auth_domain")
