#include "flows/authqrflow.h"

#include "api/vlapiservice.h"
#include "appcore/appenv.h"
#include "entities/hall.h"
#include "exceptions/appexception.h"
#include "flows/demodata.h"
#include "repos/entityrepo.h"
#include "services/syncdb/waiterconfig.h"
#include "utils/logmessage.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QObject>
#include <QtConcurrent>

namespace {

const QString DemoHost = QStringLiteral("demodata");

} // namespace

AuthQRFlow::AuthQRFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("auth_qr_flow")), apiService(services.apiService)
{
}

QFuture<QList<QJSValue>> AuthQRFlow::run()
{
    return QtConcurrent::run([this] { return body(); });
}

QList<QJSValue> AuthQRFlow::body()
{
    try {
        WaiterConfig config;
        if (params.value(QStringLiteral("host_ip")).toString().trimmed() == DemoHost) {
            if (!DemoData::write()) {
                VL_LOG_CRITICAL("[FLOW][AUTHQR] status=error reason=demo-on-venue-store");
                return {QJSValue(QObject::tr("Демо-режим недоступен")),
                        QJSValue(QObject::tr("В базе уже есть сотрудники заведения. Демо-данные не записаны: "
                                             "удалите базу данных, чтобы включить демо-режим."))};
            }
            // The demo user signs in by PIN once the user list holds it.
            env->userModel.update().waitForFinished();
            AppEnv* shared = env;
            QMetaObject::invokeMethod(
                shared,
                [shared] {
                    emit shared->tablesChanged(TableSet{QStringLiteral("shift"), QStringLiteral("order"),
                                                        Hall::staticTableName, QStringLiteral("table")});
                },
                Qt::QueuedConnection);
            config.host_ip = DemoHost;
            config.user_id = DemoData::UserId;
        } else {
            config = WaiterConfig(params);
            if (config.host_ip.isEmpty()) {
                VL_LOG_CRITICAL("[FLOW][AUTHQR] status=error reason=no-available-servers");
                return {QJSValue(QObject::tr("Не удалось подключиться к серверу.")),
                        QJSValue(QObject::tr("Проверте настройки сети!"))};
            }
            if (env->waiterConfig.value().user_id < 1) {
                QJsonObject stored{{QStringLiteral("host_ip"), config.host_ip},
                                   {QStringLiteral("port"), config.port}};
                if (config.user_id > 0)
                    stored.insert(QStringLiteral("user_id"), config.user_id);
                EntityRepo::setConfigValue(config.name(),
                                           QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
            }
        }

        env->uuid.lock();
        env->waiterConfig.setValue(config);
        if (apiService)
            emit apiService->logged();
        return {QJSValue(false)};
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[FLOW][AUTHQR] status=error msg=", e.message(), " desc=", e.description());
        return {QJSValue(QObject::tr("Не удалось подключиться к серверу.")), QJSValue(e.message())};
    }
}

VL_REGISTER_FLOW(AuthQRFlow, "auth_qr")
