#pragma once

#include "api/syncreplybody.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <type_traits>

class QNetworkRequest;
class QNetworkReply;

// The result of every request of the cloud API client: the reply's JSON
// object, or a NetworkException / VLAPIException.
using APIFuture = QFuture<QJsonObject>;

// Client of the cloud HTTP API. One object per process, living on the main
// thread; its request slots may be called from any thread, while every
// exchange and every reply stage runs on the main thread's event loop.
//
// Base address: scheme "://" subdomain "." domain "/terminal" path.
// Authenticated requests carry the bearer token and renew it first when it
// has expired (the refresh, else a new token by the terminal's uuid, else
// renewalFailed()); their failures emit errorRequest() and their successes
// requestSucceeded() (the log upload excepted), and a 401 answer makes the
// next request renew the token.
class VLAPI : public QObject
{
    Q_OBJECT
public:
    // The cloud domain under which every customer is a subdomain, as the
    // deployment sets it: $VL_CLOUD_DOMAIN, else the setting
    // "deployment/cloud_domain", else the built-in "velmora.cloud". Replaced
    // by setDomain (the "--host" switch).
    static QString defaultDomain();
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr int TokenTimeoutMs = 10000;
    // Token renewal: a token is renewed this long before the server's own
    // expiry, or half-way through its life when it lives no longer than twice
    // the margin; a token reply that grants no lifetime (or none above 0) is
    // used for UnknownTokenLifetimeSecs. After a renewal the request is sent
    // once without another look at the expiry, so renewals never chain.
    static constexpr qint64 TokenRenewMarginSecs = 60;
    static constexpr qint64 UnknownTokenLifetimeSecs = 30;

    explicit VLAPI(QObject* parent = nullptr);

    void setUseHttps(bool useHttps);
    void setDomain(const QString& domain);
    void setVersion(const QString& name, const QString& code);
    void setApp(const QString& type, const QString& name);
    void setScreenInfo(double width, double height, double dpi, int orientation);
    // Every later request carries "X-Support-Mode: 1"; never switched off.
    void enableSupportMode();
    // The user's explicit choice to accept invalid server certificates; off by default.
    void setIgnoreSslErrors(bool ignore);

    bool useHttps() const;
    QString domain() const;
    QString subdomain() const;
    bool isSupportMode() const;
    bool ignoreSslErrors() const;
    bool hasAccessToken() const;
    qint64 tokenExpiresAt() const;

    // The body of a sync-db reply as JSON text: inflated when `contentEncoding`
    // is "gzip", as received when it is empty. Throws NetworkException
    // UnknownContentEncoding for any other encoding and MalformedAnswer when
    // the text is not a JSON document (a body that does not inflate included).
    // The body is taken by value and let go once inflated, so that a large
    // reply is never held twice over.
    static QByteArray syncReplyText(QByteArray body, const QByteArray& contentEncoding);

    // scheme "://" subdomain "." domain "/terminal" path (tolerant parsing).
    QUrl buildUrl(const QString& path) const;

    // For tests: the time-outs that are fixed in production (30000 and 10000 ms)
    // and the clock (Unix seconds) of the token expiry.
    void setTimeouts(int defaultMs, int tokenMs);
    void setClock(std::function<qint64()> nowSecs);

signals:
    // An authenticated request failed (time-out, transport or server error);
    // `error` is the failure's text.
    void errorRequest(const QString& error);
    // An authenticated request of the same kinds succeeded.
    void requestSucceeded();
    // The token could not be renewed: neither the refresh nor a new token by
    // the terminal's uuid was granted. The request that needed it failed unsent.
    void renewalFailed(const QString& error);

public slots:
    APIFuture requestRegistration(const QString& domain, const QString& fingerprint);
    APIFuture requestToken(const QString& domain, const QString& fingerprint);
    APIFuture requestRefresh();
    APIFuture requestSyncDB(const QJsonArray& body, qint64 update_at, const QStringList& tables = {},
                            int timeout = 30000);
    // The same request, handing back the reply's JSON text (inflated when it
    // came compressed, its syntax checked) instead of one parsed object: a
    // pull reply of many thousand rows is read piece by piece from it
    // (SyncReplyWriter), never held parsed whole. Fails as requestSyncDB does.
    QFuture<QByteArray> requestSyncDBText(const QJsonArray& body, qint64 update_at,
                                          const QStringList& tables = {}, int timeout = 30000);
    // The same request, handing back the reply's body as it came, neither
    // inflated nor read: the pull reads it as a stream
    // (SyncReplyWriter::applyBody), so that a first pull of a large venue
    // never holds its text whole. Fails as requestSyncDB does, except that a
    // body that does not inflate or is not JSON is found only when it is read;
    // an encoding other than gzip fails here (UnknownContentEncoding).
    QFuture<SyncReplyBody> requestSyncDBBody(const QJsonArray& body, qint64 update_at,
                                             const QStringList& tables = {}, int timeout = 30000);
    APIFuture requestSendLogs(const QJsonArray& logs);
    APIFuture requestSyncOff();
    APIFuture requestUpload(const QString& type, const QString& filePath);
    APIFuture requestPing();
    APIFuture requestGet(const QString& endPoint);
    APIFuture requestCreate(const QJsonObject& body, const QString& endPoint);
    APIFuture requestPatch(const QJsonObject& body, const QString& endPoint);
    APIFuture requestDelete(const QString& endPoint);
    APIFuture requestClientOrders(int page, const QString& clientUuid);

private:
    // A consistent copy of the fields a request is built from.
    struct Snapshot {
        QString scheme;
        QString domain;
        QString subdomain;
        QString accessToken;
        QString refreshToken;
        qint64 tokenExpiresAt = 0;
        QString versionName;
        QString versionCode;
        QString appName;
        double screenWidth = 0;
        double screenHeight = 0;
        double screenDpi = 0;
        int screenOrientation = 0;
        bool supportMode = false;
        bool ignoreSslErrors = false;
        int defaultTimeoutMs = DefaultTimeoutMs;
        int tokenTimeoutMs = TokenTimeoutMs;
    };
    enum HeaderGroup { Bearer = 0x1, Gzip = 0x2, Base = 0x4, Device = 0x8, Screen = 0x10 };

    Snapshot snapshot() const;
    qint64 now() const;
    bool tokenExpired() const;
    static QUrl buildUrl(const Snapshot& s, const QString& path);
    QNetworkRequest prepare(const Snapshot& s, const QString& path, int groups, bool json, bool http1) const;
    // Stores the tokens of a token answer; throws NetworkException
    // (MalformedAnswer) for an answer without an access token.
    void storeTokens(const QJsonObject& reply);
    void setSubdomain(const QString& subdomain);
    // Makes the next authenticated request renew the token first.
    void expireToken();
    // The renewal of an expired token: the refresh; when it fails (refused,
    // empty, damaged, no answer), a new token by the terminal's uuid; when
    // that fails too, renewalFailed() and the failure.
    APIFuture renewToken();
    APIFuture tokenByUuid();

    // Runs send() at once while the token is valid; otherwise renews the token
    // first (renewToken) and then runs send() once, without looking at the
    // expiry again.
    template <class Send>
    std::invoke_result_t<Send> authenticated(Send send);
    // The failure stage of the authenticated requests.
    template <class T>
    QFuture<T> withFailureStage(QFuture<T> future, bool signal);

    APIFuture syncDB(const QJsonArray& body, qint64 update_at, const QStringList& tables, int timeout);
    // The sync-db exchange and its reply stage, without the failure stage.
    QFuture<SyncReplyBody> syncDBBody(const QJsonArray& body, qint64 update_at, const QStringList& tables,
                                      int timeout);
    QFuture<QByteArray> syncDBText(const QJsonArray& body, qint64 update_at, const QStringList& tables,
                                   int timeout);
    APIFuture sendLogs(const QJsonArray& logs);
    APIFuture syncOff();
    APIFuture upload(const QString& type, const QString& filePath);
    APIFuture resource(const QByteArray& verb, const QString& path, const QByteArray& body);
    APIFuture tokenRequest(const QJsonObject& body, bool withScreen, int timeoutMs);

    mutable QMutex m_mutex; // guards every field below
    QString m_scheme = QStringLiteral("https");
    QString m_baseDomain;
    QString m_subdomain;
    QString m_accessToken;
    QString m_refreshToken;
    qint64 m_tokenExpiresAt = 0;
    QString m_fingerprint; // the terminal uuid of the last token request
    QString m_versionName = QStringLiteral("0.0.1");
    QString m_versionCode = QStringLiteral("1");
    QString m_appType = QStringLiteral("tr");
    QString m_appName = QStringLiteral("terminal");
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    double m_screenDpi = 0;
    int m_screenOrientation = 0;
    bool m_supportMode = false;
    bool m_ignoreSslErrors = false;
    int m_defaultTimeoutMs = DefaultTimeoutMs;
    int m_tokenTimeoutMs = TokenTimeoutMs;
    std::function<qint64()> m_clock;
};
