#include "services/rotationdb/rotationdbservice.h"

#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "repos/rotationrepo.h"
#include "services/logs/logwriter.h"
#include "utils/logmessage.h"

#include <QMutexLocker>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrent>

namespace {

constexpr const char* LogFile = "rotationdbservice";

using Step = std::function<QFuture<void>()>;

} // namespace

RotationDBService::RotationDBService(AppEnv* env, QObject* parent) : IService(parent), env(env)
{
    m_timer.setInterval(DefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RotationDBService::update);
}

RotationDBService::~RotationDBService()
{
    // A run uses the environment's models and this object until its end.
    QList<QFuture<void>> runs;
    {
        QMutexLocker lock(&m_runsMutex);
        runs.swap(m_runs);
    }
    for (QFuture<void>& run : runs)
        run.waitForFinished();
}

void RotationDBService::run()
{
    update();
    m_timer.start();
}

void RotationDBService::stop()
{
    m_timer.stop();
}

QFuture<void> RotationDBService::lastRun() const
{
    QMutexLocker lock(&m_runsMutex);
    return m_runs.isEmpty() ? QtFuture::makeReadyFuture() : m_runs.last();
}

void RotationDBService::update()
{
    if (!env)
        return;
    QFuture<void> chain = vl::onFailed(
        vl::unwrap(vl::then(removeEntity(), [this] { return removeLogs(); })), [this](const AppException& e) {
            VL_LOG_AS(LogFile, 3, "[ROTATIONDB] op=update status=error msg=", e.message(), " desc=", e.description());
            emit error(e.message(), e.description());
        });
    QMutexLocker lock(&m_runsMutex);
    m_runs.removeIf([](const QFuture<void>& run) { return run.isFinished(); });
    m_runs.append(chain);
}

QFuture<void> RotationDBService::removeEntity()
{
    const int days = env->terminalConfig.value().rotationDays;
    AppEnv* const e = env;
    const QList<Step> steps{
        [days] { return RotationRepo::removeOldOrders(days); },
        [e, days] { return e->shiftModel.removeOldEntity(days); },
        [days] { return RotationRepo::removeOldShiftTransactions(days); },
        [days] { return RotationRepo::removeOldReceipts(days); },
        [days] { return RotationRepo::removeOldReceiptItems(days); },
        [days] { return RotationRepo::removeOldReceiptPayments(days); },
        [days] { return RotationRepo::removeOldReceiptFiscals(days); },
        [e] { return e->paymentTypeModel.removeOldEntity(); },
        [e] { return e->menuModel.removeOldEntity(); },
        [e] { return e->departmentModel.removeOldEntity(); },
        [e] { return e->menuCategoriesModel.removeOldEntity(); },
        [] { return RotationRepo::removeOldClients(); },
        [e] { return e->tableModel.removeOldEntity(); },
        [e] { return e->hallModel.removeOldEntity(); },
        [e] { return e->legalEntityModel.removeOldEntity(); },
        [e] { return e->discountStepModel.removeOldEntity(); },
        [e] { return e->discountModel.removeOldEntity(); },
        [e] { return e->financeCategoryModel.removeOldEntity(); },
        [e] { return e->barcodeModel.removeOldEntity(); },
        [e] { return e->userModel.removeOldEntity(); },
        [e] { return e->syncModel.removeOldEntity(); },
        [e, days] { return e->chzLogModel.removeOldEntity(days); },
        [e, days] { return e->kktTaskModel.removeOldEntity(days); },
        [days] { return RotationRepo::removeOldShiftAmounts(days); },
        [days] { return RotationRepo::removeOldReceiptManuals(days); },
        [days] { return RotationRepo::removeOldReceiptManualItems(days); },
        [] { return RotationRepo::removeOldKegs(); },
        [] { return RotationRepo::removeOldTaps(); },
        [days] { return RotationRepo::removeOldKegActions(days); },
    };
    // Each step starts when the one before it has finished, on the thread
    // that finished it; a failure left in a step's future skips the rest.
    QFuture<void> chain = steps.first()();
    for (qsizetype i = 1; i < steps.size(); ++i)
        chain = vl::unwrap(vl::then(chain, [step = steps.at(i)] { return step(); }));
    return chain;
}

qint64 RotationDBService::logCutoff() const
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    const QDate day = now.toUTC().date().addDays(-logRetentionDays);
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

QFuture<void> RotationDBService::removeLogs()
{
    const qint64 cutoff = logCutoff();
    // The outcome is not looked at: a failed deletion waits for the next run.
    return QtConcurrent::run(QThreadPool::globalInstance(), [cutoff] { LogWriter::removeOlderThan(cutoff); });
}
