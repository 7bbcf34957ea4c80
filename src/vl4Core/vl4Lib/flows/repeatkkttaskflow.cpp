#include "flows/repeatkkttaskflow.h"

#include "devices/shared/appexception.h"
#include "devices/shared/continuation.h"
#include "entities/kkttask.h"
#include "exceptions/appexception.h"
#include "models/kkttaskmodel.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/service.h"
#include "utils/logmessage.h"

#include <QCoreApplication>

RepeatKktTaskFlow::RepeatKktTaskFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("repeat_kkt_task_flow"))
{
}

QFuture<QList<QJSValue>> RepeatKktTaskFlow::run()
{
    const QString uuid = params.value(QStringLiteral("uuid")).toString();
    KktTaskModel* tasks = kktService ? kktService->kktTaskModel() : nullptr;
    const KktTask record = tasks && !uuid.isEmpty() ? tasks->getByUuid(uuid) : KktTask();
    if (record.uuid.isEmpty())
        return QtFuture::makeReadyFuture(QList<QJSValue>{QJSValue(KktTexts::tr(KktTexts::TaskNotFound))});

    const auto failed = [](const QString& message, const QString& description) {
        VL_LOG_WARNING("[FLOW][REPEATKKTTASK] status=error msg=", message, " desc=", description);
        return QList<QJSValue>{QJSValue(KktTexts::tr(KktTexts::RepeatFailed)),
                               QJSValue(description.isEmpty() ? message : message + QStringLiteral(": ") + description)};
    };
    QObject* gui = QCoreApplication::instance();
    return vl::onFailed(vl::onFailed(vl::then(kktService->repeatTask(record.kkt_uuid, record.uuid, record), gui,
                                         [] { return QList<QJSValue>{}; }),
                            gui, [failed](const AppException& e) { return failed(e.message(), e.description()); }),
        gui, [failed](const KktPrintingShared::AppException& e) { return failed(e.message(), e.description()); });
}

VL_REGISTER_FLOW(RepeatKktTaskFlow, "repeat_kkt_task")
