#pragma once

#include "flows/iflow.h"

class NetworkException;

class VLApiService;

// "auth_domain" {"domain": text}: signs the terminal in to the venue's cloud
// account.
//
// A terminal that knows its domain (the environment's domain is not empty)
// asks for a token with the entered domain; on success it stores the entered
// domain in the `config` row "domain" and locks the environment's domain,
// host and uuid for the rest of the process: [false]. While the cloud cannot
// be reached (CloudFailure::Link: no connection, a time-out, a server error)
// it asks again at the online-check interval, by itself, until the cloud
// answers; the result then is that answer's. A later sign-in that succeeds
// meanwhile ends these retries (with the failure below). Any other failure of that path
// (a refusal, the domain not stored): ["Не удалось подключиться к серверу.",
// "Работа в режиме онлайн невозможна."], nothing stored or locked.
//
// A new terminal asks the cloud to register it: ["Запрос на регистрацию
// отправлен"] when the request is accepted. The answer 1003 (already
// registered) makes the entered domain the environment's domain (unless it is
// locked) and goes on with the token request; any other failure is logged
// "[FLOW][AUTHDOMAIN] status=error msg=..." and answered with its message.
//
// The steps run as continuations of the cloud requests, in the thread that
// completes each request.
class AuthDomainFlow : public IFlow
{
public:
    AuthDomainFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);
    ~AuthDomainFlow() override;

    QFuture<QList<QJSValue>> run() override;

private:
    QFuture<QList<QJSValue>> requestToken();
    QFuture<QList<QJSValue>> requestRegistration();
    // The token request again after the online-check interval.
    QFuture<QList<QJSValue>> retryLater(const NetworkException& failure);

    VLApiService* apiService;
    QString domain;
    bool m_retryWhileUnreachable = false;
    // The service's count of sign-ins when this one started.
    int m_signInsAtStart = 0;
};
