#include "api/vlapi.h"

#include "api/asynchttprequest.h"
#include "api/cloudfailure.h"
#include "devices/shared/continuation.h"
#include "exceptions/networkexception.h"
#include "exceptions/vlapiexception.h"
#include "utils/gunzip.h"
#include "utils/jsonscanner.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QSettings>
#include <QSysInfo>
#include <QThread>
#include <QUrlQuery>

#include <memory>

namespace {

const QString BuiltInDomain = QStringLiteral("velmora.cloud");

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// What a reply stage needs of a finished reply, read before releasing it.
struct ReplyData {
    QByteArray body;
    QByteArray contentEncoding;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0; // 0: no answer
};

ReplyData takeReply(QNetworkReply* reply)
{
    ReplyData data;
    data.body = reply->readAll();
    data.contentEncoding = reply->rawHeader(QByteArrayLiteral("Content-Encoding"));
    data.error = reply->error();
    data.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return data;
}

// The top-level object of a JSON text; empty for anything else.
QJsonObject parseObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The body of an error reply, read only for the cloud's code and message
// ("code", "message"): the body as sent or gzip-inflated, when it is a JSON
// object. Anything else (none, as when the connection was refused or the
// host not found; a proxy's HTML page; an encoding not asked for) gives none,
// so that the failure is told by the network's own error, never as an answer
// that could not be read.
QJsonObject errorObject(const ReplyData& data)
{
    if (data.contentEncoding == "gzip")
        return parseObject(gunzip(data.body));
    return data.contentEncoding.isEmpty() ? parseObject(data.body) : QJsonObject();
}

// The reply stage of the endpoints that read the body as received (inflate
// false) or always inflate it (inflate true).
QJsonObject replyObject(QNetworkReply* reply, bool inflate)
{
    const ReplyData data = takeReply(reply);
    const QJsonObject object = parseObject(inflate ? gunzip(data.body) : data.body);
    if (data.error != QNetworkReply::NoError)
        throw VLAPIException(data.error, object, data.httpStatus);
    return object;
}

template <typename T>
QFuture<T> failedFuture(const QException& error)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

template <typename T>
QFuture<T> cancelledFuture()
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    future.cancel();
    promise.finish();
    return future;
}

} // namespace

QString VLAPI::defaultDomain()
{
    const QByteArray fromEnvironment = qgetenv("VL_CLOUD_DOMAIN");
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    const QString fromSettings = QSettings().value(QStringLiteral("deployment/cloud_domain")).toString();
    return fromSettings.isEmpty() ? BuiltInDomain : fromSettings;
}

VLAPI::VLAPI(QObject* parent) : QObject(parent), m_baseDomain(defaultDomain()) {}

void VLAPI::setUseHttps(bool useHttps)
{
    QMutexLocker lock(&m_mutex);
    m_scheme = useHttps ? QStringLiteral("https") : QStringLiteral("http");
}

void VLAPI::setDomain(const QString& domain)
{
    QMutexLocker lock(&m_mutex);
    m_baseDomain = domain;
}

void VLAPI::setVersion(const QString& name, const QString& code)
{
    QMutexLocker lock(&m_mutex);
    m_versionName = name;
    m_versionCode = code;
}

void VLAPI::setApp(const QString& type, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_appType = type;
    m_appName = name;
}

void VLAPI::setScreenInfo(double width, double height, double dpi, int orientation)
{
    QMutexLocker lock(&m_mutex);
    m_screenWidth = width;
    m_screenHeight = height;
    m_screenDpi = dpi;
    m_screenOrientation = orientation;
}

void VLAPI::enableSupportMode()
{
    QMutexLocker lock(&m_mutex);
    m_supportMode = true;
}

void VLAPI::setIgnoreSslErrors(bool ignore)
{
    QMutexLocker lock(&m_mutex);
    m_ignoreSslErrors = ignore;
}

bool VLAPI::useHttps() const
{
    QMutexLocker lock(&m_mutex);
    return m_scheme == QLatin1String("https");
}

QString VLAPI::domain() const
{
    QMutexLocker lock(&m_mutex);
    return m_baseDomain;
}

QString VLAPI::subdomain() const
{
    QMutexLocker lock(&m_mutex);
    return m_subdomain;
}

bool VLAPI::isSupportMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_supportMode;
}

bool VLAPI::ignoreSslErrors() const
{
    QMutexLocker lock(&m_mutex);
    return m_ignoreSslErrors;
}

bool VLAPI::hasAccessToken() const
{
    QMutexLocker lock(&m_mutex);
    return !m_accessToken.isEmpty();
}

qint64 VLAPI::tokenExpiresAt() const
{
    QMutexLocker lock(&m_mutex);
    return m_tokenExpiresAt;
}

void VLAPI::setTimeouts(int defaultMs, int tokenMs)
{
    QMutexLocker lock(&m_mutex);
    m_defaultTimeoutMs = defaultMs;
    m_tokenTimeoutMs = tokenMs;
}

void VLAPI::setClock(std::function<qint64()> nowSecs)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(nowSecs);
}

VLAPI::Snapshot VLAPI::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    Snapshot s;
    s.scheme = m_scheme;
    s.domain = m_baseDomain;
    s.subdomain = m_subdomain;
    s.accessToken = m_accessToken;
    s.refreshToken = m_refreshToken;
    s.tokenExpiresAt = m_tokenExpiresAt;
    s.versionName = m_versionName;
    s.versionCode = m_versionCode;
    s.appName = m_appName;
    s.screenWidth = m_screenWidth;
    s.screenHeight = m_screenHeight;
    s.screenDpi = m_screenDpi;
    s.screenOrientation = m_screenOrientation;
    s.supportMode = m_supportMode;
    s.ignoreSslErrors = m_ignoreSslErrors;
    s.defaultTimeoutMs = m_defaultTimeoutMs;
    s.tokenTimeoutMs = m_tokenTimeoutMs;
    return s;
}

qint64 VLAPI::now() const
{
    std::function<qint64()> clock;
    {
        QMutexLocker lock(&m_mutex);
        clock = m_clock;
    }
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

bool VLAPI::tokenExpired() const
{
    return now() > tokenExpiresAt();
}

void VLAPI::expireToken()
{
    QMutexLocker lock(&m_mutex);
    m_tokenExpiresAt = 0;
}

void VLAPI::setSubdomain(const QString& subdomain)
{
    QMutexLocker lock(&m_mutex);
    m_subdomain = subdomain;
}

QUrl VLAPI::buildUrl(const QString& path) const
{
    return buildUrl(snapshot(), path);
}

QUrl VLAPI::buildUrl(const Snapshot& s, const QString& path)
{
    return QUrl(s.scheme + QStringLiteral("://") + s.subdomain + QLatin1Char('.') + s.domain
                    + QStringLiteral("/terminal") + path,
                QUrl::TolerantMode);
}

QNetworkRequest VLAPI::prepare(const Snapshot& s, const QString& path, int groups, bool json, bool http1) const
{
    QNetworkRequest request(buildUrl(s, path));
    if (json)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (http1)
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects: AsyncHttpRequest follows them within the cloud's own origin only.
    if (s.ignoreSslErrors)
        request.setAttribute(AsyncHttpRequest::IgnoreSslErrorsAttribute, true);

    if (groups & Bearer)
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + s.accessToken.toUtf8());
    if (groups & Base) {
        request.setRawHeader(QByteArrayLiteral("X-Version-Name"), s.versionName.toUtf8());
        request.setRawHeader(QByteArrayLiteral("X-Version-Code"), s.versionCode.toUtf8());
        request.setRawHeader(QByteArrayLiteral("X-App"), s.appName.toUtf8());
    }
    if (groups & Gzip)
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip"));
    if ((groups & Base) && s.supportMode)
        request.setRawHeader(QByteArrayLiteral("X-Support-Mode"), QByteArrayLiteral("1"));
    if (groups & Device) {
        request.setRawHeader(QByteArrayLiteral("X-Os-Version"), QSysInfo::kernelVersion().toUtf8());
        request.setRawHeader(QByteArrayLiteral("X-Os-Model"), QSysInfo::productType().toUtf8());
        request.setRawHeader(QByteArrayLiteral("X-Architecture"), QSysInfo::currentCpuArchitecture().toUtf8());
    }
    if (groups & Screen) {
        request.setRawHeader(QByteArrayLiteral("X-Screen-Width"), QByteArray::number(s.screenWidth, 'g', 6));
        request.setRawHeader(QByteArrayLiteral("X-Screen-Height"), QByteArray::number(s.screenHeight, 'g', 6));
        request.setRawHeader(QByteArrayLiteral("X-Screen-Dpi"), QByteArray::number(s.screenDpi, 'g', 6));
        request.setRawHeader(QByteArrayLiteral("X-Screen-Orientation"), QByteArray::number(s.screenOrientation));
        request.setRawHeader(QByteArrayLiteral("X-Thread-Pool"), QByteArray::number(QThread::idealThreadCount()));
    }
    return request;
}

void VLAPI::storeTokens(const QJsonObject& reply)
{
    // An answer without an access token (an empty or damaged body that came
    // with a success status) is no token: it fails like a refused one and
    // leaves the tokens as they were, instead of leaving the terminal with
    // none that every later request would be refused with.
    const QJsonValue accessValue = reply.value(QStringLiteral("access_token"));
    if (!accessValue.isString() || accessValue.toString().isEmpty())
        throw NetworkException(NetworkException::MalformedAnswer, 1, QJsonObject());
    const QString access = accessValue.toString();
    const QString refresh = reply.value(QStringLiteral("refresh_token")).toString();
    const qint64 lifetime = reply.value(QStringLiteral("expires_in")).toInteger();
    const qint64 at = now();
    qint64 expiresAt;
    if (lifetime > 2 * TokenRenewMarginSecs)
        expiresAt = at + lifetime - TokenRenewMarginSecs;
    else if (lifetime > 0)
        expiresAt = at + lifetime / 2; // a short-lived token: renew it half-way
    else
        expiresAt = at + UnknownTokenLifetimeSecs; // no lifetime granted: do not renew before every request

    QMutexLocker lock(&m_mutex);
    m_accessToken = access;
    m_refreshToken = refresh;
    m_tokenExpiresAt = expiresAt;
}

// ---------------------------------------------------------------------------
// Shared stages

template <class Send>
std::invoke_result_t<Send> VLAPI::authenticated(Send send)
{
    if (!tokenExpired())
        return send();
    // The token has expired: renew it first, then send once. The request made
    // after a renewal does not check the expiry again, so a token that the
    // server grants for a very short time never starts a chain of renewals.
    return vl::unwrap(vl::then(renewToken(), [send](const QJsonObject&) { return send(); }));
}

APIFuture VLAPI::renewToken()
{
    QPointer<VLAPI> self(this);
    const bool canRefresh = !snapshot().refreshToken.isEmpty();
    APIFuture refreshed = canRefresh
        ? requestRefresh()
        : failedFuture<QJsonObject>(NetworkException(QNetworkReply::AuthenticationRequiredError, 1, QJsonObject()));
    // A refused, empty or damaged answer to the refresh, or none: ask for a
    // new token by the terminal's uuid, as the sign-in does.
    return vl::unwrap(vl::then(refreshed, [self](QFuture<QJsonObject> refresh) -> APIFuture {
        try {
            return QtFuture::makeReadyFuture(refresh.result());
        } catch (const AppException& e) {
            VL_LOG_WARNING("[API] op=refresh status=error msg=", e.message(), " desc=", e.description());
        }
        if (!self)
            return cancelledFuture<QJsonObject>();
        return self->tokenByUuid();
    }));
}

APIFuture VLAPI::tokenByUuid()
{
    const Snapshot s = snapshot();
    QString fingerprint;
    {
        QMutexLocker lock(&m_mutex);
        fingerprint = m_fingerprint;
    }
    QPointer<VLAPI> self(this);
    APIFuture token = fingerprint.isEmpty()
        ? failedFuture<QJsonObject>(NetworkException(QNetworkReply::AuthenticationRequiredError, 1, QJsonObject()))
        : tokenRequest(QJsonObject{{QStringLiteral("grant_type"), QStringLiteral("uuid")},
                                   {QStringLiteral("uuid"), fingerprint}},
                       true, s.tokenTimeoutMs);
    // Failing that too, the terminal is told (renewalFailed: it goes offline
    // and checks the cloud on its timer) and the request fails unsent.
    return vl::then(token, [self](QFuture<QJsonObject> done) -> QJsonObject {
        try {
            return done.result();
        } catch (const AppException& e) {
            VL_LOG_WARNING("[API] op=renew status=error msg=", e.message(), " desc=", e.description());
            if (self)
                emit self->renewalFailed(e.message());
            e.raise();
        }
        return {};
    });
}

template <class T>
QFuture<T> VLAPI::withFailureStage(QFuture<T> future, bool signal)
{
    // A continuation that takes the future runs on a failure too, and is
    // skipped (leaving the result cancelled) when the exchange was cancelled.
    QPointer<VLAPI> self(this);
    return vl::then(future, [self, signal](QFuture<T> finished) -> T {
        try {
            T result = finished.result();
            if (signal && self)
                emit self->requestSucceeded();
            return result;
        } catch (const NetworkException& e) {
            if (self && CloudFailure::of(e) == CloudFailure::Unauthorized)
                self->expireToken(); // the next request renews it first
            if (signal && self)
                emit self->errorRequest(e.message());
            e.raise();
        }
        return {};
    });
}

// ---------------------------------------------------------------------------
// Registration and tokens

APIFuture VLAPI::requestRegistration(const QString& domain, const QString& fingerprint)
{
    setSubdomain(domain);
    const Snapshot s = snapshot();
    const QNetworkRequest request = prepare(s, QStringLiteral("/v1/registration"), Base | Device | Screen, true, true);
    const QJsonObject body{{QStringLiteral("uuid"), fingerprint}};
    return vl::then(AsyncHttpRequest::post(request, compact(body), s.defaultTimeoutMs),
        [](QNetworkReply* reply) { return replyObject(reply, false); });
}

APIFuture VLAPI::tokenRequest(const QJsonObject& body, bool withScreen, int timeoutMs)
{
    const Snapshot s = snapshot();
    const int groups = Base | Device | (withScreen ? Screen : 0);
    const QNetworkRequest request = prepare(s, QStringLiteral("/v1/oauth/token"), groups, true, true);
    QPointer<VLAPI> self(this);
    return vl::then(AsyncHttpRequest::post(request, compact(body), timeoutMs), [self](QNetworkReply* reply) {
        const QJsonObject object = replyObject(reply, false);
        if (self)
            self->storeTokens(object);
        return object;
    });
}

APIFuture VLAPI::requestToken(const QString& domain, const QString& fingerprint)
{
    setSubdomain(domain);
    {
        QMutexLocker lock(&m_mutex);
        m_fingerprint = fingerprint;
    }
    const QJsonObject body{{QStringLiteral("grant_type"), QStringLiteral("uuid")}, {QStringLiteral("uuid"), fingerprint}};
    // The domain that was granted the token is the one every later request
    // goes to, also when another sign-in (a mistyped domain tried again)
    // took the client's domain while this one was under way.
    QPointer<VLAPI> self(this);
    return vl::then(tokenRequest(body, true, snapshot().tokenTimeoutMs), [self, domain](const QJsonObject& reply) {
        if (self)
            self->setSubdomain(domain);
        return reply;
    });
}

APIFuture VLAPI::requestRefresh()
{
    const Snapshot s = snapshot();
    const QJsonObject body{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                           {QStringLiteral("refresh_token"), s.refreshToken}};
    return tokenRequest(body, false, s.defaultTimeoutMs);
}

// ---------------------------------------------------------------------------
// Database sync

APIFuture VLAPI::requestSyncDB(const QJsonArray& body, qint64 update_at, const QStringList& tables, int timeout)
{
    QPointer<VLAPI> self(this);
    return authenticated(
        [self, body, update_at, tables, timeout] {
            return self ? self->syncDB(body, update_at, tables, timeout) : cancelledFuture<QJsonObject>();
        });
}

QFuture<QByteArray> VLAPI::requestSyncDBText(const QJsonArray& body, qint64 update_at, const QStringList& tables,
                                             int timeout)
{
    QPointer<VLAPI> self(this);
    return authenticated([self, body, update_at, tables, timeout] {
        if (!self)
            return cancelledFuture<QByteArray>();
        return self->withFailureStage(self->syncDBText(body, update_at, tables, timeout), true);
    });
}

APIFuture VLAPI::syncDB(const QJsonArray& body, qint64 update_at, const QStringList& tables, int timeout)
{
    // The text was checked by the reply stage: it parses.
    const APIFuture reply = vl::then(syncDBText(body, update_at, tables, timeout),
        [](const QByteArray& text) { return QJsonDocument::fromJson(text).object(); });
    return withFailureStage(reply, true);
}

QFuture<SyncReplyBody> VLAPI::requestSyncDBBody(const QJsonArray& body, qint64 update_at, const QStringList& tables,
                                                int timeout)
{
    QPointer<VLAPI> self(this);
    return authenticated([self, body, update_at, tables, timeout] {
        if (!self)
            return cancelledFuture<SyncReplyBody>();
        return self->withFailureStage(self->syncDBBody(body, update_at, tables, timeout), true);
    });
}

QFuture<SyncReplyBody> VLAPI::syncDBBody(const QJsonArray& body, qint64 update_at, const QStringList& tables,
                                         int timeout)
{
    const Snapshot s = snapshot();
    QNetworkRequest request = prepare(s, QStringLiteral("/v2/sync-db"), Bearer | Base | Gzip, true, true);
    QUrl url = request.url();
    QUrlQuery query;
    for (const QString& table : tables)
        query.addQueryItem(QStringLiteral("return_only[]"), table);
    query.addQueryItem(QStringLiteral("updated_after"), QString::number(update_at));
    url.setQuery(query);
    request.setUrl(url);

    return vl::then(AsyncHttpRequest::post(request, compact(body), timeout), [](QNetworkReply* r) {
        ReplyData data = takeReply(r);
        if (data.error != QNetworkReply::NoError)
            throw VLAPIException(data.error, errorObject(data), data.httpStatus);
        if (!data.contentEncoding.isEmpty() && data.contentEncoding != "gzip")
            throw NetworkException(NetworkException::UnknownContentEncoding, 1, QJsonObject());
        return SyncReplyBody{std::move(data.body), std::move(data.contentEncoding)};
    });
}

QFuture<QByteArray> VLAPI::syncDBText(const QJsonArray& body, qint64 update_at, const QStringList& tables,
                                      int timeout)
{
    return vl::then(syncDBBody(body, update_at, tables, timeout), [](SyncReplyBody reply) {
        return syncReplyText(std::move(reply.body), reply.contentEncoding);
    });
}

QByteArray VLAPI::syncReplyText(QByteArray body, const QByteArray& contentEncoding)
{
    QByteArray text;
    if (contentEncoding == "gzip") {
        text = gunzip(body);
        body = QByteArray(); // only the text goes on
    } else if (!contentEncoding.isEmpty()) {
        throw NetworkException(NetworkException::UnknownContentEncoding, 1, QJsonObject());
    } else {
        text = std::move(body);
    }
    // The syntax of the whole text is checked here without parsing it into
    // one document, which would take several times its size.
    if (!JsonScanner(text).validate())
        throw NetworkException(NetworkException::MalformedAnswer, 1, QJsonObject());
    return text;
}

// ---------------------------------------------------------------------------
// Logs, sync-off, upload, ping

APIFuture VLAPI::requestSendLogs(const QJsonArray& logs)
{
    QPointer<VLAPI> self(this);
    return authenticated([self, logs] { return self ? self->sendLogs(logs) : cancelledFuture<QJsonObject>(); });
}

APIFuture VLAPI::sendLogs(const QJsonArray& logs)
{
    const Snapshot s = snapshot();
    const QNetworkRequest request = prepare(s, QStringLiteral("/v1/logs"), Bearer | Base | Gzip, true, true);
    const APIFuture reply = vl::then(AsyncHttpRequest::post(request, compact(logs), s.defaultTimeoutMs),
        [](QNetworkReply* r) { return replyObject(r, true); });
    return withFailureStage(reply, false);
}

APIFuture VLAPI::requestSyncOff()
{
    QPointer<VLAPI> self(this);
    return authenticated([self] { return self ? self->syncOff() : cancelledFuture<QJsonObject>(); });
}

APIFuture VLAPI::syncOff()
{
    const Snapshot s = snapshot();
    const QNetworkRequest request = prepare(s, QStringLiteral("/v1/sync-off"), Bearer | Base, true, false);
    const APIFuture reply = vl::then(AsyncHttpRequest::post(request, QByteArray(), s.defaultTimeoutMs),
        [](QNetworkReply* r) { return replyObject(r, false); });
    return withFailureStage(reply, true);
}

APIFuture VLAPI::requestUpload(const QString& type, const QString& filePath)
{
    QPointer<VLAPI> self(this);
    return authenticated(
        [self, type, filePath] { return self ? self->upload(type, filePath) : cancelledFuture<QJsonObject>(); });
}

APIFuture VLAPI::upload(const QString& type, const QString& filePath)
{
    const Snapshot s = snapshot();
    const QNetworkRequest request =
        prepare(s, QStringLiteral("/v1/uploads/") + type, Bearer | Base, false, false);

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto* file = new QFile(filePath, multiPart);
    file->open(QIODevice::ReadOnly);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(*file).fileName()));
    part.setBodyDevice(file);
    multiPart->append(part);
    // The network manager reads the file on the main thread, where the
    // multipart is also released; a caller on another thread needs no event loop.
    if (QCoreApplication* app = QCoreApplication::instance(); app && multiPart->thread() != app->thread())
        multiPart->moveToThread(app->thread());

    // Closes and releases the file and the multipart however the exchange ends.
    auto release = std::shared_ptr<QHttpMultiPart>(multiPart, [file](QHttpMultiPart* m) {
        file->close();
        m->deleteLater();
    });
    const APIFuture reply = vl::then(AsyncHttpRequest::upload(request, multiPart, s.defaultTimeoutMs),
        [release](QNetworkReply* r) { return replyObject(r, false); });
    return vl::then(withFailureStage(reply, true), [release](const QJsonObject& object) { return object; });
}

APIFuture VLAPI::requestPing()
{
    const Snapshot s = snapshot();
    QNetworkRequest request = prepare(s, QStringLiteral("/v1/ping"), Base, false, false);
    // The network layer gives a body-less POST this type anyway (with a warning
    // on every call); naming it keeps the request the same and the log quiet.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return vl::then(AsyncHttpRequest::post(request, QByteArray(), s.defaultTimeoutMs), [timer](QNetworkReply* reply) {
        const qint64 elapsed = timer->elapsed();
        reply->deleteLater();
        return QJsonObject{{QStringLiteral("ping"), elapsed}};
    });
}

// ---------------------------------------------------------------------------
// Resources

APIFuture VLAPI::resource(const QByteArray& verb, const QString& path, const QByteArray& body)
{
    const Snapshot s = snapshot();
    const QNetworkRequest request = prepare(s, path, Bearer | Base | Gzip, true, true);
    QFuture<QNetworkReply*> sent;
    if (verb == "GET")
        sent = AsyncHttpRequest::get(request, s.defaultTimeoutMs);
    else if (verb == "POST")
        sent = AsyncHttpRequest::post(request, body, s.defaultTimeoutMs);
    else if (verb == "PATCH")
        sent = AsyncHttpRequest::patch(request, body, s.defaultTimeoutMs);
    else
        sent = AsyncHttpRequest::deleteResource(request, s.defaultTimeoutMs);
    const APIFuture reply = vl::then(sent, [](QNetworkReply* r) { return replyObject(r, true); });
    return withFailureStage(reply, true);
}

APIFuture VLAPI::requestGet(const QString& endPoint)
{
    QPointer<VLAPI> self(this);
    return authenticated(
        [self, endPoint] {
            return self ? self->resource("GET", QStringLiteral("/v1") + endPoint, {}) : cancelledFuture<QJsonObject>();
        });
}

APIFuture VLAPI::requestCreate(const QJsonObject& body, const QString& endPoint)
{
    QPointer<VLAPI> self(this);
    return authenticated(
        [self, body, endPoint] {
            return self ? self->resource("POST", QStringLiteral("/v1") + endPoint, compact(body))
                        : cancelledFuture<QJsonObject>();
        });
}

APIFuture VLAPI::requestPatch(const QJsonObject& body, const QString& endPoint)
{
    QPointer<VLAPI> self(this);
    return authenticated(
        [self, body, endPoint] {
            return self ? self->resource("PATCH", QStringLiteral("/v1") + endPoint, compact(body))
                        : cancelledFuture<QJsonObject>();
        });
}

APIFuture VLAPI::requestDelete(const QString& endPoint)
{
    QPointer<VLAPI> self(this);
    return authenticated(
        [self, endPoint] {
            return self ? self->resource("DELETE", QStringLiteral("/v1") + endPoint, {})
                        : cancelledFuture<QJsonObject>();
        });
}

APIFuture VLAPI::requestClientOrders(int page, const QString& clientUuid)
{
    QPointer<VLAPI> self(this);
    return authenticated(
        [self, page, clientUuid]() -> APIFuture {
            if (!self)
                return cancelledFuture<QJsonObject>();
            const QString path =
                QStringLiteral("/v1/orders?sort=-created_at&is_deleted=false&expand=table.hall,createdBy.userGeneral,"
                               "shift,table, table.hall,discount,typePayment,receipts,receipts.receiptItems,"
                               "receipts.receiptPayments,receipts.recipeItems,receipts.discount,"
                               "receipts.receiptPayments.paymentType,receipts.legalEntity,receipts.receiptItems.menu,"
                               "receipts.receiptItems.menu.nomenclature.measurementUnit&page=%1&client_uuid=%2")
                    .arg(page)
                    .arg(clientUuid);
            return vl::then(self->resource("GET", path, {}), [](const QJsonObject& reply) {
                return QJsonObject{
                    {QStringLiteral("orders"), reply.value(QStringLiteral("items")).toArray()},
                    {QStringLiteral("pagesCount"),
                     reply.value(QStringLiteral("_meta")).toObject().value(QStringLiteral("pageCount")).toInt(0)}};
            });
        });
}
