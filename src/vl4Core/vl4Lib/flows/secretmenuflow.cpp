#include "flows/secretmenuflow.h"

#include "appcore/appenv.h"
#include "exceptions/appexception.h"
#include "repos/entityrepo.h"
#include "services/env/envservice.h"
#include "services/logs/logconfig.h"
#include "utils/logmessage.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <memory>

namespace {

const char* const SaveFailed = "Не удалось сохранить настройки";

QList<QJSValue> failure(const QString& why)
{
    VL_LOG_WARNING("[FLOW][SECRETMENU] status=error msg=", why);
    return {QJSValue(QObject::tr(SaveFailed)), QJSValue(why)};
}

// The menu's settings out of the request; an empty text on success, else why not.
QString pick(const QJsonObject& params, QJsonObject& values)
{
    for (const char* key : {"useHttps", "ignoreSslError"}) {
        const QString name = QString::fromLatin1(key);
        if (!params.contains(name))
            continue;
        if (!params.value(name).isBool())
            return QStringLiteral("%1: ожидается да или нет").arg(name);
        values.insert(name, params.value(name).toBool());
    }
    const QString level = QStringLiteral("lvlPushLog");
    if (params.contains(level)) {
        const QJsonValue value = params.value(level);
        const double number = value.toDouble(-1);
        if (!value.isDouble() || number != double(int(number)) || number < 0 || number > 4)
            return QStringLiteral("%1: ожидается уровень от 0 до 4").arg(level);
        values.insert(level, int(number));
    }
    return {};
}

bool holds(const AppEnv* env, const QJsonObject& values)
{
    if (values.contains(QStringLiteral("useHttps"))
        && env->useHttps.value() != values.value(QStringLiteral("useHttps")).toBool())
        return false;
    if (values.contains(QStringLiteral("ignoreSslError"))
        && env->ignoreSslError.value() != values.value(QStringLiteral("ignoreSslError")).toBool())
        return false;
    if (values.contains(QStringLiteral("lvlPushLog"))
        && env->logConfig.value().push_lvl != values.value(QStringLiteral("lvlPushLog")).toInt())
        return false;
    return true;
}

} // namespace

SecretMenuFlow::SecretMenuFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("secret_menu_flow")), envService(services.envService)
{
}

QFuture<QList<QJSValue>> SecretMenuFlow::run()
{
    QJsonObject values;
    const QString refused = pick(params, values);
    if (!refused.isEmpty())
        return QtFuture::makeReadyFuture(failure(refused));
    if (!envService || !env)
        return QtFuture::makeReadyFuture(failure(QStringLiteral("нет службы окружения")));

    auto promise = std::make_shared<QPromise<QList<QJSValue>>>();
    promise->start();
    QFuture<QList<QJSValue>> result = promise->future();
    AppEnv* environment = env;
    // The environment belongs to the environment service's thread.
    QMetaObject::invokeMethod(envService, [this_service = envService, environment, values, promise] {
        QList<QJSValue> answer;
        try {
            QJsonObject stored = QJsonDocument::fromJson(
                                     EntityRepo::configValue(QString::fromLatin1(ENVService::ServiceMenuKey)).toUtf8())
                                     .object();
            for (auto it = values.begin(); it != values.end(); ++it)
                stored.insert(it.key(), it.value());
            EntityRepo::setConfigValue(QString::fromLatin1(ENVService::ServiceMenuKey),
                                       QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
            this_service->applySecretMenuSettings(values);
            if (!holds(environment, values))
                answer = failure(QStringLiteral("настройки не применились"));
            else
                VL_LOG_INFO("[FLOW][SECRETMENU] status=ok keys=", QStringList(values.keys()).join(QLatin1Char(',')));
        } catch (const AppException& e) {
            answer = failure(e.message() + QStringLiteral(" ") + e.description());
        }
        promise->addResult(answer);
        promise->finish();
    });
    return result;
}

VL_REGISTER_FLOW(SecretMenuFlow, "secret_menu")
