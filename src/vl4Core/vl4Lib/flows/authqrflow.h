#pragma once

#include "flows/iflow.h"

class VLApiService;

// "auth_qr" {"host_ip": text, "port": integer, "user_id": integer} (or
// "ip_hosts": [addresses] instead of "host_ip"): signs the terminal in to a
// master terminal from the content of its QR code, or, with the host_ip
// "demodata", switches it into demo mode.
//
// Address: the waiter section is built from the arguments (an address other
// than 127.0.0.1/localhost must lie in a local subnet); with no usable
// address: ["Не удалось подключиться к серверу.", "Проверте настройки сети!"].
// While no waiter link with a user is configured, the address is stored as the
// `config` row "waiter-config".
//
// Demo: writes the demo records (see DemoData), unless the store holds a
// venue's own users: ["Демо-режим недоступен", why]. The waiter section gets
// the host "demodata" and user 1; nothing is written to `config`.
//
// Both end alike: the terminal uuid is locked, the environment takes the new
// waiter section, the cloud API service emits logged(), and the result is
// [false]. A store failure: ["Не удалось подключиться к серверу.", message].
// The body runs on the thread pool.
class AuthQRFlow : public IFlow
{
public:
    AuthQRFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QList<QJSValue> body();

    VLApiService* apiService;
};
