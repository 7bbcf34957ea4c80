/*
 * Asks the register of each listed legal entity for an X report and gathers the failures into one
 * message. The whole flow runs as a blocking job on a pool thread: it copies the entity list on
 * the list's own thread, starts all reports, waits for them and then looks at what failed. One
 * register's failure does not stop the others.
 */
#include "flows/print/printxreportkktflow.h"

#include "appcore/appenv.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/shared/appexception.h"
#include "devices/shared/continuation.h"
#include "exceptions/textexception.h"
#include "flows/print/printflowresult.h"
#include "services/kkt/service.h"
#include "utils/onobjectthread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent>

VL_REGISTER_FLOW(PrintXReportKktFlow, "print_xreport_kkt_flow")

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

PrintXReportKktFlow::PrintXReportKktFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("print_xreport_kkt_flow"))
{
}

QFuture<QList<QJSValue>> PrintXReportKktFlow::run()
{
    return QtConcurrent::run([this]() -> QList<QJSValue> {
        try {
            // The service pointer is tested first, so a terminal without the service gets the same
            // answer as one with no devices.
            if (!kktService || kktService->deviceCount() == 0)
                throw TextException(tr("Не удалось распечатать отчет"), tr("Ккт не найдены"));
            const User user = env->currentUser.value();
            const QString operatorName =
                user.fiscalName();
            // The legal entities as the list holds them now, read on its thread.
            const QList<LegalEntity> entities =
                vl::onObjectThread<QList<LegalEntity>>(
                    &env->legalEntityModel,
                    [this] {
                        // Copied in full on the model's thread, so the loop below works on a fixed
                        // list even if the model changes. The pool thread blocks in result() until
                        // the copy is there.
                        QList<LegalEntity> listed;
                        for (int row = 0; row < env->legalEntityModel.rowCount(); ++row)
                            listed << env->legalEntityModel.getByRow(row);
                        return QtFuture::makeReadyFuture(listed);
                    },
                    TextException(tr("Не удалось напечатать X-отчет"), QString()))
                    .result();
            // These locals are captured by reference in handlers that may run on other threads at
            // the same time, hence the lock, and hence the wait below, which must not be skipped.
            QMutex mutex;
            QStringList failures;
            const auto fail = [&mutex, &failures](const QString& text) {
                QMutexLocker lock(&mutex);
                failures << text;
            };
            QList<QFuture<void>> reports;
            for (const LegalEntity& entity : entities) {
                // An entity with id 0 gets no report and counts neither as printed nor as failed.
                if (entity.id == 0)
                    continue;
                const auto task = QSharedPointer<Kkt::XReportTask>::create(operatorName, user.inn);
                // The JSON answer is dropped, and both exception families are turned into a text
                // in the list, so such a failure leaves the future finished normally.
                reports << vl::onFailed(
                    vl::onFailed(vl::then(kktService->exec(entity.uuid, task), [](const QJsonObject&) {}),
                        [&fail](const AppException& error) { fail(error.message() + error.description()); }),
                    [&fail](
                        const KktPrintingShared::AppException& error) { fail(error.message() + error.description()); });
            }
            // After this loop no handler is left to add a failure, so the list can be read without
            // the lock.
            for (QFuture<void>& report : reports)
                report.waitForFinished();
            // Failures "a" and "b" give "a", a line feed, "b", a line feed, in the order in which
            // they came in.
            QString text;
            for (const QString& failure : std::as_const(failures))
                text += failure + QLatin1Char('\n');
            if (!text.isEmpty())
                throw TextException(tr("Не удалось напечатать X-отчет"), text);
            return {};
        } catch (const AppException& error) {
            // Both refusals above arrive here as exceptions and are logged once as a whole, not
            // register by register.
            return PrintFlowResult::failure("[FLOW][PRINTXREPORTKKT] status=error msg=", 2, ::vl::fileName(__FILE__),
                                            error);
        }
    });
}
