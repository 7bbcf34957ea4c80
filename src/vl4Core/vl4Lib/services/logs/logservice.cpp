/*
 * Uploads the stored lines batch by batch. A timer tick or a change to online leads to pushLogs(),
 * which sets the store threshold from the configuration and calls upload(). That runs a chain of
 * futures: read a batch from the LogWriter, send it, mark its ids as sent, then clear m_uploading.
 * Rows stay unsent until they are marked, so a later tick picks up a failed batch again. run() has
 * to come first, as it opens the store and starts the timer.
 */
#include "services/logs/logservice.h"

#include "api/vlapi.h"
#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "utils/logmessage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {

constexpr const char* LogFile = "logservice";

QJsonObject lineObject(const LogRow& row)
{
    return {
        {QStringLiteral("timestamp"), row.timestamp},
        {QStringLiteral("level"), row.level},
        {QStringLiteral("message"), row.message},
        {QStringLiteral("file"), row.file},
        {QStringLiteral("line"), row.line},
        {QStringLiteral("function"), row.function},
    };
}

} // namespace

LogService::LogService(VLAPI* api, AppEnv* env, QObject* parent) : ILogService(env, parent), m_api(api)
{
    if (env)
        connect(&env->isOnline, &PrivateEnvVariable::changed, this, &LogService::run);
    connect(&m_pushTimer, &QTimer::timeout, this, &LogService::pushLogs);
}

LogService::~LogService() = default;

void LogService::run()
{
    // Comes before the online check, so lines are stored while the terminal is offline and wait
    // there for the upload. It is repeated at every later run(), so start() must bear being called
    // again.
    m_writer.start();
    if (!env || !env->isOnline.value()) {
        m_pushTimer.stop();
        return;
    }
    pushLogs();
    const int period = env->logConfig.value().period_push_ms;
    // A period of 0 or less would fire on every pass of the event loop.
    m_pushTimer.start(period > 0 ? period : DefaultPushPeriodMs);
}

void LogService::stop()
{
    m_pushTimer.stop();
}

void LogService::clearLogs()
{
    m_writer.clear();
}

void LogService::pushLogs()
{
    // Support mode returns before the threshold is touched, so the store keeps taking lines at the
    // level set last.
    if (!env || env->supportMode.value())
        return;
    const LogConfig config = env->logConfig.value();
    if (!config.enabled) {
        logStoreThreshold.store(100);
        return;
    }
    logStoreThreshold.store(config.push_lvl);
    upload();
}

void LogService::upload()
{
    if (m_uploading || !m_api)
        return;
    m_uploading = true;
    // The steps continue on this thread in a context object of their own that
    // lives until the upload ends: the service (and the client) may be gone
    // by the time the store or the cloud answers.
    auto* context = new QObject;
    const QPointer<LogService> self(this);
    const QPointer<VLAPI> api(m_api);
    // Every path of the upload has to end here. If one did not, m_uploading would stay true, later
    // ticks would send nothing, and the context object would never be deleted.
    const auto finish = [self, context] {
        if (self)
            self->m_uploading = false;
        context->deleteLater();
    };
    vl::then(m_writer.read(BatchLines), context, [self, api, context, finish](const QList<LogRow>& rows) {
        // An empty batch ends the upload without changing the count of failures.
        if (!self || !api || rows.isEmpty()) {
            finish();
            return;
        }
        QJsonArray lines;
        QList<int> ids;
        ids.reserve(rows.size());
        for (const LogRow& row : rows) {
            ids << row.id;
            lines.append(lineObject(row));
        }
        // Read the chain from the inside out: send, mark the rows, log success, then the handlers.
        // The AppException handler sits inside the general one, so it sees such an error first and
        // can report its own text; a cancelled chain only runs finish.
        vl::onCanceled(vl::onFailed(vl::onFailed(vl::then(vl::unwrap(vl::then(api->requestSendLogs(lines), context,
                                                              [self, ids](const QJsonObject&) {
                                                                  if (!self)
                                                                      return QtFuture::makeReadyFuture();
                                                                  // The run of failures ends with the cloud's answer,
                                                                  // before the rows are marked; markSent() reports no
                                                                  // result that could change the count.
                                                                  self->m_failedPushCount.store(0);
                                                                  return self->m_writer.synced(ids);
                                                              })),
                                                     context,
                                                     [finish] {
                                                         VL_LOG_AS(LogFile, 0, "[LOGS] op=sent status=ok");
                                                         finish();
                                                     }),
                                        context,
                                        [self, finish](const AppException& e) {
                                            if (self)
                                                self->uploadFailed(e.message(), e.description());
                                            finish();
                                        }),
                           context,
                           [self, finish] {
                               if (self)
                                   self->uploadFailed(AppException().message(), AppException().description());
                               finish();
                           }),
            context, finish);
    });
}

void LogService::uploadFailed(const QString& message, const QString& description)
{
    VL_LOG_AS(LogFile, 2, "[LOGS] op=sent status=error msg=", message, " desc=", description);
    // fetch_add() returns the value before the addition: five failures in a row give 0, 1, 2, 3
    // and 4, and only the 4 is above 3. The count then restarts at 0, so the next report needs
    // five more.
    if (m_failedPushCount.fetch_add(1) > 3) {
        m_failedPushCount.store(0);
        emit push(PushType::BackgroundError, tr("Не удалось отправить логи: %1").arg(message), false);
    }
}
