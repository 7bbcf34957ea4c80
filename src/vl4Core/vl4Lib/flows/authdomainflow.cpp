#include "flows/authdomainflow.h"

#include "api/cloudfailure.h"
#include "api/vlapiservice.h"
#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "exceptions/networkexception.h"
#include "exceptions/vlapiexception.h"
#include "repos/entityrepo.h"
#include "utils/logmessage.h"

#include <QObject>
#include <QTimer>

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
    m_signInsAtStart = apiService->signIns();
    if (!env->domain.value().isEmpty()) {
        // A terminal that knows its domain signs in again whenever it starts:
        // while the cloud cannot be reached, it keeps trying by itself.
        m_retryWhileUnreachable = true;
        return requestToken();
    }
    return requestRegistration();
}

QFuture<QList<QJSValue>> AuthDomainFlow::requestToken()
{
    return vl::unwrap(
        vl::then(apiService->requestToken(domain), [this](QFuture<QJsonObject> reply) -> QFuture<QList<QJSValue>> {
            try {
                reply.waitForFinished();
                // A support sign-in reads "domain/terminal-uuid"; only the domain
                // is the venue's and is kept.
                EntityRepo::setConfigValue(QStringLiteral("domain"), VLApiService::domainPart(domain));
            } catch (const NetworkException& e) {
                if (m_retryWhileUnreachable && CloudFailure::of(e) == CloudFailure::Link)
                    return retryLater(e);
                return finished(connectionFailed());
            } catch (...) {
                return finished(connectionFailed());
            }
            env->domain.lock();
            env->host.lock();
            env->uuid.lock();
            return finished({QJSValue(false)});
        }));
}

QFuture<QList<QJSValue>> AuthDomainFlow::retryLater(const NetworkException& failure)
{
    const int interval = apiService->onlineCheckIntervalMs();
    VL_LOG_WARNING("[FLOW][AUTHDOMAIN] op=retry msg=", failure.message(), " desc=", failure.description(),
                   " in_ms=", interval);
    // A timer of the service's thread (the thread of this continuation).
    auto* timer = new QTimer(apiService);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    QFuture<void> elapsed = QtFuture::connect(timer, &QTimer::timeout);
    timer->start(interval);
    return vl::unwrap(vl::then(elapsed, [this] {
        // Signed in meanwhile by a later attempt (this one may be a
        // mistyped domain): it stops here, so that it never points the
        // cloud client at its own domain again.
        if (apiService->signIns() != m_signInsAtStart)
            return finished(connectionFailed());
        return requestToken();
    }));
}

QFuture<QList<QJSValue>> AuthDomainFlow::requestRegistration()
{
    return vl::unwrap(vl::then(
        apiService->requestRegistration(domain), [this](QFuture<QJsonObject> reply) -> QFuture<QList<QJSValue>> {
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
        }));
}

VL_REGISTER_FLOW(AuthDomainFlow, "auth_domain")
