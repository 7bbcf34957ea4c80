#pragma once

#include <atomic>
#include <functional>

#include "api/ipointservice.h"

#include <QFuture>
#include <QJSValue>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class AppEnv;
class VLAPI;

// Signs the terminal in to its cloud account, registers it, and keeps the
// environment's online flag: failed cloud requests in a row are counted (a
// request that succeeds ends the row) and, at the "terminal" section's
// max_api_error (or at once when the token could not be renewed), the
// terminal goes offline and checks the cloud every check_online_timeout ms
// with a token request until one succeeds. The environment's cloudState says
// the same in words: the failures in a row, since when, the latest one.
//
// A domain entered as "domain/uuid" is a support login: the terminal acts as
// the terminal uuid after the "/" with the support header on, the outbox
// idle, and only the part before the "/" used as the domain.
class VLApiService : public IPointService
{
    Q_OBJECT
public:
    VLApiService(AppEnv* env, VLAPI* api, QObject* parent = nullptr);
    ~VLApiService() override;

    QFuture<QJsonObject> requestToken(const QString& domain) override;
    QFuture<QJsonObject> requestRegistration(const QString& domain) override;
    QFuture<QJsonObject> requestSyncOff() override;
    QFuture<QJsonObject> uploadDb() override;
    QFuture<QJsonObject> requestPing() override;
    bool isLogged() const override;
    // How many sign-ins have succeeded (a token granted to requestToken).
    int signIns() const { return m_signIns.load(); }
    void setUseHttps(bool useHttps) override;

    // The domain part of a sign-in text: "acme/7d1c" gives "acme", "acme" itself.
    // Store and send this part only; the part after the "/" is a terminal uuid.
    static QString domainPart(const QString& domain);

    // The online check never runs more often than this (a "terminal" section
    // with a check_online_timeout of 0 would otherwise spin); lowered by tests.
    static constexpr int DefaultMinimumCheckIntervalMs = 1000;
    void setMinimumCheckInterval(int ms) { m_minimumCheckIntervalMs = ms; }
    // For tests: the clock of cloudState's times (Unix seconds).
    void setClock(std::function<qint64()> nowSecs) { m_clock = std::move(nowSecs); }

    // The interval of the online check (the "terminal" section's
    // check_online_timeout, never below the minimum); the sign-in retries at it too.
    int onlineCheckIntervalMs() const;

    // Inspection, mostly for tests.
    int apiErrorCount() const { return m_apiErrorCount; }
    bool isCheckingOnline() const { return m_onlineCheck.isActive(); }
    int onlineCheckInterval() const { return m_onlineCheck.interval(); }

public slots:
    // Timer tick while offline: a token request for the environment's domain.
    void checkOnline();
    // One failed cloud request (VLAPI::errorRequest), with its text.
    void increaseApiError(const QString& error = QString());
    // One cloud request that succeeded (VLAPI::requestSucceeded): the row of
    // failures ends; going online again is the online check's.
    void requestSucceeded();
    // The token could not be renewed (VLAPI::renewalFailed): offline at once,
    // checking the cloud on the timer. Ignored before a sign-in.
    void renewalFailed(const QString& error = QString());
    void run() override;
    void stop() override;
    // For scripts: callback() on success, callback(message, description) on failure.
    void sendDb(QJSValue callback);
    // For scripts: callback(false, milliseconds) on success, callback(message, description) on failure.
    void pingCluster(QJSValue callback);

private:
    // Applies a support login when the domain has a "/"; returns the domain part.
    QString applySupportLogin(const QString& domain);
    QString terminalUuid() const;
    void setOnline(bool online);
    // The cloud answered: no failures in a row any more.
    void clearErrors();
    // Notes a failure's text (and, when `counted`, one more in the row).
    void noteFailure(const QString& error, bool counted);
    qint64 now() const;
    void checkFinished();
    // Answers a script's callback with a cloud request's outcome on the GUI
    // thread: callback(success(reply)) on success, callback(message,
    // description) on failure; nothing once this service is gone.
    void answerScript(QFuture<QJsonObject> request, QJSValue callback,
                      std::function<QJSValueList(const QJsonObject&)> success);

    AppEnv* m_env;
    QPointer<VLAPI> m_api;
    bool m_logged = false;
    std::atomic<int> m_signIns{0};
    QTimer m_onlineCheck;
    int m_apiErrorCount = 0;
    bool m_checkInFlight = false;
    int m_minimumCheckIntervalMs = DefaultMinimumCheckIntervalMs;
    std::function<qint64()> m_clock;
};
