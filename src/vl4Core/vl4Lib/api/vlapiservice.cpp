#include "api/vlapiservice.h"

#include "api/vlapi.h"
#include "appcore/appenv.h"
#include "config/termianlconfig.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "models/syncmodel.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QDateTime>
#include <QJSValueList>
#include <QPromise>
#include <QStandardPaths>

namespace {

QFuture<QJsonObject> cancelledFuture()
{
    QPromise<QJsonObject> promise;
    QFuture<QJsonObject> future = promise.future();
    promise.start();
    future.cancel();
    promise.finish();
    return future;
}

} // namespace

VLApiService::VLApiService(AppEnv* env, VLAPI* api, QObject* parent)
    : IPointService(parent), m_env(env), m_api(api)
{
    m_onlineCheck.setSingleShot(false);
    connect(&m_onlineCheck, &QTimer::timeout, this, &VLApiService::checkOnline);

    if (api) {
        api->setVersion(env->versionName.value(), env->versionCode.value());
        api->setApp(env->shortAppName.value(), env->longAppName.value());
        connect(api, &VLAPI::errorRequest, this, &VLApiService::increaseApiError);
        connect(api, &VLAPI::requestSucceeded, this, &VLApiService::requestSucceeded);
        connect(api, &VLAPI::renewalFailed, this, &VLApiService::renewalFailed);
    }

    // Settings reach the client in the thread that changes them. The current
    // values are not pushed here: the environment service sets them at start.
    connect(&env->host, &PrivateEnvVariable::changed, this, [this] {
        if (!m_api)
            return;
        const QString host = m_env->host.value();
        // An emptied host (an environment reset) falls back to the deployment's
        // cloud domain instead of leaving every address without a host.
        m_api->setDomain(host.isEmpty() ? VLAPI::defaultDomain() : host);
    }, Qt::DirectConnection);
    connect(&env->useHttps, &PrivateEnvVariable::changed, this, [this] {
        if (m_api)
            m_api->setUseHttps(m_env->useHttps.value());
    }, Qt::DirectConnection);
    // Accepting unverified certificates is only ever the user's explicit choice.
    connect(&env->ignoreSslError, &PrivateEnvVariable::changed, this, [this] {
        if (m_api)
            m_api->setIgnoreSslErrors(m_env->ignoreSslError.value());
    }, Qt::DirectConnection);
}

VLApiService::~VLApiService() = default;

QString VLApiService::domainPart(const QString& domain)
{
    return domain.section(QLatin1Char('/'), 0, 0);
}

QString VLApiService::applySupportLogin(const QString& domain)
{
    if (!domain.contains(QLatin1Char('/')))
        return domain;
    const QStringList parts = domain.split(QLatin1Char('/'));
    const QString uuid = parts.value(1);
    VL_LOG_INFO("[API] op=support_login domain=", parts.value(0), " uuid=", uuid);
    m_env->supportMode.setValue(true);
    if (m_api)
        m_api->enableSupportMode();
    if (!m_env->uuid.isLocked())
        m_env->uuid.setValue(uuid);
    m_env->syncModel.setSupportMode(true);
    return parts.value(0);
}

QString VLApiService::terminalUuid() const
{
    return m_env->uuid.value();
}

qint64 VLApiService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

void VLApiService::setOnline(bool online)
{
    if (m_env->isOnline.value() == online)
        return;
    if (online)
        VL_LOG_INFO("[API] op=online status=online");
    else
        VL_LOG_WARNING("[API] op=online status=offline errors=", m_apiErrorCount);
    CloudState state = m_env->cloudState.value();
    state.offlineSince = online ? 0 : now();
    m_env->cloudState.setValue(state);
    m_env->isOnline.setValue(online);
}

void VLApiService::clearErrors()
{
    m_apiErrorCount = 0;
    CloudState state = m_env->cloudState.value();
    state.errorsInRow = 0;
    state.failingSince = 0;
    m_env->cloudState.setValue(state);
}

void VLApiService::noteFailure(const QString& error, bool counted)
{
    CloudState state = m_env->cloudState.value();
    if (counted) {
        if (state.errorsInRow == 0)
            state.failingSince = now();
        state.errorsInRow = m_apiErrorCount;
    }
    if (!error.isEmpty())
        state.lastError = error;
    m_env->cloudState.setValue(state);
}

QFuture<QJsonObject> VLApiService::requestToken(const QString& domain)
{
    const QString customer = applySupportLogin(domain);
    const QString uuid = terminalUuid();
    if (!m_api)
        return cancelledFuture();
    QPointer<VLApiService> self(this);
    return vl::then(m_api->requestToken(customer, uuid), [self](const QJsonObject& reply) {
        if (self) {
            if (reply.value(QStringLiteral("is_outdated")) == QJsonValue(true)) {
                emit self->error(tr("У вас устаревшая версия программы"),
                                 tr("Ваша версия устарела и скоро перестанет работать. Обновите программу"));
            }
            // Whatever a failed attempt before left (errors counted, the
            // online check running) ends with the sign-in; the timer is
            // stopped on its own thread.
            QMetaObject::invokeMethod(self, [self] {
                if (self)
                    self->m_onlineCheck.stop();
            });
            self->clearErrors();
            self->setOnline(true);
            self->m_logged = true;
            ++self->m_signIns;
            emit self->logged();
        }
        return reply;
    });
}

QFuture<QJsonObject> VLApiService::requestRegistration(const QString& domain)
{
    const QString customer = applySupportLogin(domain);
    const QString uuid = terminalUuid();
    if (!m_api)
        return cancelledFuture();
    return m_api->requestRegistration(customer, uuid);
}

QFuture<QJsonObject> VLApiService::requestSyncOff()
{
    return m_api ? m_api->requestSyncOff() : cancelledFuture();
}

QFuture<QJsonObject> VLApiService::uploadDb()
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/point.db");
    return m_api ? m_api->requestUpload(QStringLiteral("db"), path) : cancelledFuture();
}

QFuture<QJsonObject> VLApiService::requestPing()
{
    return m_api ? m_api->requestPing() : cancelledFuture();
}

bool VLApiService::isLogged() const
{
    return m_logged;
}

void VLApiService::setUseHttps(bool useHttps)
{
    if (m_api)
        m_api->setUseHttps(useHttps);
}

int VLApiService::onlineCheckIntervalMs() const
{
    return qMax(m_env->terminalConfig.value().check_online_timeout, m_minimumCheckIntervalMs);
}

void VLApiService::increaseApiError(const QString& error)
{
    // Failures in a row: a request that succeeds in between ends the row, so
    // that failures spread over hours never add up to an offline spell while
    // the cloud works.
    ++m_apiErrorCount;
    noteFailure(error, true);
    if (m_apiErrorCount < m_env->terminalConfig.value().max_api_error)
        return;
    setOnline(false);
    m_onlineCheck.start(onlineCheckIntervalMs());
}

void VLApiService::requestSucceeded()
{
    if (m_apiErrorCount == 0)
        return;
    clearErrors();
}

void VLApiService::renewalFailed(const QString& error)
{
    // Before a sign-in there is no token to renew (a log upload asked for
    // one): the sign-in decides, and the terminal is not taken offline.
    if (!m_logged)
        return;
    noteFailure(error, false);
    // No token: every request would be refused. Offline at once, with the
    // usual check on the timer (a new token by the terminal's uuid); a timer
    // already running goes on as it is.
    setOnline(false);
    if (!m_onlineCheck.isActive())
        m_onlineCheck.start(onlineCheckIntervalMs());
}

void VLApiService::checkFinished()
{
    m_checkInFlight = false;
}

void VLApiService::checkOnline()
{
    // One check at a time: a tick while the previous token request is still
    // under way waits for the next one.
    if (m_checkInFlight || !m_api)
        return;
    m_checkInFlight = true;
    // A domain kept in its support form ("domain/uuid") is sent without the uuid part.
    const QString domain = domainPart(m_env->domain.value());
    // The answer may come after this service is gone (the client cancels
    // its requests as it goes): the steps are bound to the application
    // object and do nothing without the service.
    const QPointer<VLApiService> self(this);
    vl::onCanceled(vl::then(m_api->requestToken(domain, terminalUuid()), vl::guiContext(),
                       [self](QFuture<QJsonObject> done) {
                           if (!self)
                               return;
                           self->checkFinished();
                           try {
                               done.waitForFinished();
                           } catch (const AppException& e) {
                               // Still offline; the timer tries again.
                               self->noteFailure(e.message(), false);
                               return;
                           } catch (...) {
                               return;
                           }
                           self->clearErrors();
                           self->m_onlineCheck.stop();
                           self->setOnline(true);
                       }),
        vl::guiContext(), [self] {
            if (self)
                self->checkFinished();
        });
}

void VLApiService::run() {}

void VLApiService::stop()
{
    m_logged = false;
}

void VLApiService::sendDb(QJSValue callback)
{
    answerScript(uploadDb(), callback, [](const QJsonObject&) { return QJSValueList{}; });
}

void VLApiService::pingCluster(QJSValue callback)
{
    answerScript(requestPing(), callback, [](const QJsonObject& reply) {
        return QJSValueList{false, reply.value(QStringLiteral("ping")).toInt(0)};
    });
}

void VLApiService::answerScript(QFuture<QJsonObject> request, QJSValue callback,
                                std::function<QJSValueList(const QJsonObject&)> success)
{
    // The answer may come when the program is quitting and this service is
    // gone: the steps are bound to the application object and answer the
    // screen only while the service is there.
    const QPointer<VLApiService> self(this);
    vl::onFailed(vl::then(request, vl::guiContext(),
                     [self, callback, success](const QJsonObject& reply) mutable {
                         if (self)
                             callback.call(success(reply));
                     }),
        vl::guiContext(), [self, callback](const AppException& e) mutable {
            if (self)
                callback.call(QJSValueList{e.message(), e.description()});
        });
}
