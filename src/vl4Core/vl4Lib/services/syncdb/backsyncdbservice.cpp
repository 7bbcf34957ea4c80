#include "services/syncdb/backsyncdbservice.h"

#include "api/cloudfailure.h"
#include "api/cloudresources.h"
#include "api/vlapi.h"
#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "entities/sync.h"
#include "exceptions/appexception.h"
#include "exceptions/networkexception.h"
#include "exceptions/vlapiexception.h"
#include "repos/writetransaction.h"
#include "services/syncdb/shared/awaitfuture.h"
#include "services/syncdb/shared/cloudreassert.h"
#include "utils/jsonnumbers.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "services/syncdb/syncreplywriter.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

namespace {

using SyncAwait::await;

const QString TypeOperation = QStringLiteral("type_operation");

} // namespace

BackSyncDBService::BackSyncDBService(VLAPI* api, AppEnv* env, QObject* parent)
    : ISyncDBService(parent), env(env), api(api)
{
    const char* const pulled[] = {
        "acquiring", "barcode", "client", "config", "department", "discount", "discount_step",
        "finance_category", "hall", "keg", "keg_action", "kkt", "kkt_payment_object", "kkt_task",
        "legal_entity", "menu", "menu_category", "nomenclature", "nomenclature_category",
        "nomenclature_packaging", "order", "order_screen_app", "order_status", "payment_type", "printer",
        "promo_image", "receipt", "receipt_fiscal", "receipt_item", "receipt_item_recipe_change",
        "receipt_manual", "receipt_manual_item", "receipt_payment", "recipe", "recipe_change",
        "recipe_change_group", "recipe_change_group_rule", "recipe_change_to", "recipe_change_to_size",
        "recipe_item", "recipe_size", "scale", "scanner", "shift", "shift_amount", "shift_transaction",
        "supplier", "table", "table_booking", "table_booking_to_table", "tap", "user_general", "warehouse",
        "warehouse_remaining", "warehouse_writeoff_reason",
    };
    for (const char* name : pulled)
        syncTables.insert(QLatin1String(name), QLatin1String(name));
    apiPaths = CloudResources::paths();

    syncTimer.setSingleShot(true);
    connect(&syncTimer, &QTimer::timeout, this, &BackSyncDBService::update);
    if (env)
        connect(&env->isOnline, &PrivateEnvVariable::changed, this, &BackSyncDBService::onlineChanged);
}

BackSyncDBService::~BackSyncDBService()
{
    stopping = true;
    syncTimer.stop();
    // The tasks use this object; they must have ended before it goes.
    waitForTasks();
}

void BackSyncDBService::setClock(std::function<qint64()> nowSecs)
{
    clock = std::move(nowSecs);
}

qint64 BackSyncDBService::now() const
{
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

bool BackSyncDBService::isConnect()
{
    return env->isOnline.value();
}

void BackSyncDBService::onlineChanged()
{
    if (!started && !env->isOnline.value())
        return;
    run();
}

void BackSyncDBService::run()
{
    started = true;
    stopping = false;
    if (env->isOnline.value()) {
        if (syncTimer.isActive())
            return;
        update();
        return;
    }
    syncTimer.stop();
    finishFirstSync();
    emit syncFinished();
}

void BackSyncDBService::stop()
{
    started = false;
    stopping = true;
    firstSyncPending = true;
    syncTimer.stop();
    waitForTasks();
}

void BackSyncDBService::waitForTasks()
{
    QList<QFuture<void>> running;
    {
        QMutexLocker lock(&futuresMutex);
        running = QList<QFuture<void>>{pullFuture, pushFuture, flushFuture};
    }
    const bool ownThread = QThread::currentThread() == thread();
    for (QFuture<void>& future : running) {
        if (future.isFinished())
            continue;
        if (ownThread && QThread::currentThread()->eventDispatcher()) {
            // The tasks' cloud exchanges run on this thread's event loop: keep it turning.
            QEventLoop loop;
            QFutureWatcher<void> watcher;
            connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
            watcher.setFuture(future);
            if (!future.isFinished())
                loop.exec();
        } else {
            try {
                future.waitForFinished();
            } catch (...) {
                // The task's failure was logged by the task; only its end matters here.
            }
        }
    }
}

void BackSyncDBService::update()
{
    // The pull's future is marked finished before its continuation is
    // handed on: the destructor may have waited it out and this object be
    // gone by then. So the continuation is bound to the application object
    // and does nothing once the service is gone.
    vl::then(terminalSync(sendOutbox), vl::guiContext(), [self = QPointer<BackSyncDBService>(this)] {
        if (self && self->env->isOnline.value() && !self->stopping)
            self->syncTimer.start(self->env->syncConfig.value().http_sync_ms);
    });
    httpSync(sendOutbox);
}

QFuture<void> BackSyncDBService::flush()
{
    if (!env->isOnline.value())
        return QtFuture::makeReadyFuture();
    syncTimer.stop();
    QFuture<void> work = QtConcurrent::run(QThreadPool::globalInstance(), [this] {
        try {
            terminalSync(sendOutbox).waitForFinished();
        } catch (...) {
        }
        try {
            httpSync(sendOutbox).waitForFinished();
        } catch (...) {
        }
    });
    {
        QMutexLocker lock(&futuresMutex);
        flushFuture = work;
    }
    // As in update(): the work has ended (and the destructor stops waiting
    // for it) before its continuation is handed on.
    return vl::then(work, vl::guiContext(), [self = QPointer<BackSyncDBService>(this)] {
        if (self && !self->stopping)
            self->syncTimer.start(self->env->syncConfig.value().http_sync_ms);
    });
}

QFuture<void> BackSyncDBService::terminalSync(bool withOutbox)
{
    QMutexLocker lock(&futuresMutex);
    if (pullFuture.isRunning())
        return pullFuture;
    pullFuture = QtConcurrent::run(QThreadPool::globalInstance(), [this, withOutbox] { pullTask(withOutbox); });
    return pullFuture;
}

QFuture<void> BackSyncDBService::httpSync(bool withOutbox)
{
    QMutexLocker lock(&futuresMutex);
    if (pushFuture.isRunning())
        return pushFuture;
    pushFuture = QtConcurrent::run(QThreadPool::globalInstance(), [this, withOutbox] { pushTask(withOutbox); });
    return pushFuture;
}

void BackSyncDBService::finishFirstSync()
{
    if (firstSyncPending.exchange(false))
        emit firstSyncFinished();
}

// ---------------------------------------------------------------------------
// Pull

void BackSyncDBService::pullTask(bool withOutbox)
{
    const SyncConfig config = env->syncConfig.value();
    if (!config.enabled) {
        // Sync switched off: nothing is read or sent, but start-up must not wait for a sync.
        finishFirstSync();
        emit syncFinished();
        return;
    }
    bool marked = false;
    try {
        const QList<Sync> rows = withOutbox ? await(env->syncModel.unsyncEnities(config.rows_to_sent)) : QList<Sync>();
        QList<QString> sentIds;
        QJsonArray entities;
        for (const Sync& row : rows) {
            sentIds << row.uuid;
            QJsonObject fields = row.body;
            fields.insert(QStringLiteral("updated_by"), row.updated_by);
            entities.append(QJsonObject{{QStringLiteral("table"), row.name}, {QStringLiteral("fields"), fields}});
        }

        if (!env->isOnline.value()) {
            finishFirstSync();
            emit syncFinished();
            throw AppException();
        }

        const qint64 askFrom = env->lastUpdate.value() - config.http_sync_ms / 1000;
        // The reply stays the body it came as: it is read as a stream while
        // it is applied, never inflated or parsed whole (a first pull can
        // bring a million rows).
        const SyncReplyBody reply = await(api->requestSyncDBBody(entities, askFrom, syncTables.keys(),
                                                                 env->syncConfig.value().http_sync_timeout_ms));

        SyncReplyWriter::Result applied;
        CloudReassert::Result reasserted;
        try {
            applied = SyncReplyWriter::applyBody(
                reply.body, reply.contentEncoding, syncTables, [this](const QString& table) { emit tableSyncing(table); },
                [&] {
                    if (!sentIds.isEmpty()) {
                        marked = true;
                        await(env->syncModel.synced(sentIds));
                    }
                    // This terminal's own changes that the cloud passed over
                    // go to it again, with the reply that shows it.
                    reasserted = CloudReassert::run(env->syncModel, DbConnectionManager::instance()->database(),
                                                    now());
                });
        } catch (const NetworkException& failure) {
            // A body that cannot be read is found only now: it counts as a
            // failed request, as it does when a reply is read on arrival.
            if (failure.error() == NetworkException::MalformedAnswer)
                emit api->errorRequest(failure.message());
            if (marked)
                env->syncModel.update();
            throw;
        } catch (...) {
            // The marks were undone with the transaction: count the outbox again.
            if (marked)
                env->syncModel.update();
            throw;
        }

        for (const QString& table : applied.tables)
            emit tableSynced(table);
        if (!reasserted.outbox.isEmpty()) {
            env->syncModel.announce(reasserted.outbox);
            for (const QString& table : std::as_const(reasserted.tables))
                emit tableSynced(table);
        }

        if (applied.timestamp != 0) {
            if (applied.timestamp != env->lastUpdate.value())
                env->lastUpdate.setValue(applied.timestamp);
            const qint64 device = now();
            if (std::llabs(applied.timestamp - device) > 300) {
                emit error(tr("Неправильно установлено время!"),
                           tr("Действительное время: %1. На устройстве: %2")
                               .arg(QDateTime::fromSecsSinceEpoch(applied.timestamp).toString(Qt::TextDate),
                                    QDateTime::fromSecsSinceEpoch(device).toString(Qt::TextDate)));
            }
        }

        VL_LOG_DEBUG("[SYNC] op=sent status=ok");
        emit syncFinished();
        pullErrors = 0;
        finishFirstSync();
        emit timeout(env->syncConfig.value().http_sync_ms);
    } catch (const VLAPIException& error) {
        pullFailed(error, true);
    } catch (const AppException& error) {
        pullFailed(error, false);
    }
}

void BackSyncDBService::pullFailed(const AppException& error, bool apiError)
{
    const QString message = error.message();
    const QString description = error.description();
    VL_LOG_WARNING("[SYNC] op=sent status=error msg=", message, " desc=", description);
    const QString notice = tr("Не удалось синхронизировать данные: %1 \n %2").arg(message, description);
    if (apiError) {
        emit syncError(message);
        emit push(PushType::BackgroundError, notice, false);
        return;
    }
    const int before = pullErrors.fetch_add(1);
    if (before > 3 || firstSyncPending) {
        pullErrors = 0;
        emit push(PushType::BackgroundError, notice, false);
        emit syncError(message);
    }
}

void BackSyncDBService::updateTable(const QString& table, const QJsonArray& rows)
{
    if (rows.isEmpty())
        return;
    try {
        const QSqlDatabase db = DbConnectionManager::instance()->database();
        WriteTransaction transaction(db);
        TablesUpdater::writeRows(db, table, rows, "[SYNC]");
        transaction.commit();
    } catch (const AppException& failure) {
        logMessage(vl::logText("[SYNC] op=updateTable status=error msg=", failure.message(), " desc=",
                               failure.description()),
                   "backsyncdbservice.cpp", "updateTable", __LINE__, 3);
        throw AppException();
    }
}

// ---------------------------------------------------------------------------
// Peer rows for the cloud

// ---------------------------------------------------------------------------
// Push

void BackSyncDBService::pushTask(bool withOutbox)
{
    const SyncConfig config = env->syncConfig.value();
    if (!config.enabled)
        return;
    try {
        const QList<Sync> rows =
            withOutbox ? await(env->syncModel.unsyncHttpEntities(config.rows_to_sent)) : QList<Sync>();
        QMap<QString, QList<QueuedRequest>> batch;
        for (const Sync& row : rows)
            batch[row.name].append(QueuedRequest{row.uuid, row.entity_uuid, row.body});
        if (!batch.isEmpty())
            httpSendBatch(batch);
        pushErrors = 0;
        VL_LOG_DEBUG("[SYNC][HTTP] op=sent status=ok");
    } catch (const VLAPIException& error) {
        pushFailed(error, true);
    } catch (const AppException& error) {
        pushFailed(error, false);
    }
}

bool BackSyncDBService::requestFor(const QString& resource, const QString& operation, const QJsonObject& body,
                                   const QString& id, QFuture<QJsonObject>* request) const
{
    const auto path = apiPaths.constFind(resource);
    if (path == apiPaths.constEnd())
        return false;
    if (operation == QLatin1String("post")) {
        *request = api->requestCreate(body, path.value());
        return true;
    }
    if (operation == QLatin1String("patch")) {
        *request = api->requestPatch(body, path.value() + QLatin1Char('/') + id);
        return true;
    }
    if (operation == QLatin1String("delete")) {
        *request = api->requestDelete(path.value() + QLatin1Char('/') + id);
        return true;
    }
    return false;
}

int BackSyncDBService::httpSendBatch(const QMap<QString, QList<QueuedRequest>>& batch)
{
    int marked = 0;
    struct Finished
    {
        BackSyncDBService* service;
        const int& marked;
        ~Finished()
        {
            if (marked > 0)
                emit service->httpSyncFinished();
        }
    } finished{this, marked};

    for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
        const QString& resource = it.key();
        for (const QueuedRequest& queued : it.value()) {
            QJsonObject body = queued.body;
            const QString operation = body.value(TypeOperation).toString();
            body.remove(TypeOperation);
            if (operation == QLatin1String("post"))
                nameDocument(body, queued.entityUuid);
            const QString id = QString::number(JsonNumbers::int32Of(body.value(QLatin1String("id"))));
            QFuture<QJsonObject> request;
            if (!requestFor(resource, operation, body, id, &request)) {
                // Nothing can send this row: it is marked as sent, so that it
                // never stands in the queue again (and is told once).
                VL_LOG_WARNING("[SYNC][HTTP] op=sent status=error row=", queued.uuid, " resource=", resource,
                               " operation=", operation,
                               " msg=\"no request for this resource and operation, marked as sent\"");
                await(env->syncModel.httpSynced({queued.uuid}));
                ++marked;
                continue;
            }
            try {
                await(request);
            } catch (const VLAPIException& error) {
                if (CloudFailure::of(error) != CloudFailure::Refused)
                    throw; // the link failed: the round ends, the rows stay queued
                // The cloud refused this one request: counted, tried again in
                // the next rounds up to RefusedAttempts, then kept as failed;
                // the rows after it go on.
                refused(queued, error);
                continue;
            }
            // Accepted: marked at once, so that no later failure sends it again.
            await(env->syncModel.httpSynced({queued.uuid}));
            ++marked;
        }
    }
    return marked;
}

void BackSyncDBService::nameDocument(QJsonObject& body, const QString& entityUuid)
{
    // A document the terminal creates carries the terminal's own uuid for it,
    // the same in every attempt: a create that reached the cloud but whose
    // answer was lost (a crash, a time-out) is sent again unchanged and names
    // the same document instead of making a second one.
    const QJsonValue own = body.value(QLatin1String("uuid"));
    if ((!own.isString() || own.toString().isEmpty()) && !entityUuid.isEmpty())
        body.insert(QStringLiteral("uuid"), entityUuid);
}

void BackSyncDBService::refused(const QueuedRequest& queued, const VLAPIException& error)
{
    const QJsonObject answer{{QStringLiteral("status"), error.httpStatus()},
                             {QStringLiteral("error"), error.error()},
                             {QStringLiteral("body"), error.errorBody()}};
    const bool failed = await(env->syncModel.httpRefused(
        queued.uuid, QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)), RefusedAttempts));
    VL_LOG_WARNING("[SYNC][HTTP] op=sent status=error row=", queued.uuid, " http=", error.httpStatus(),
                   " msg=", error.message(), " desc=", error.description(),
                   failed ? " kept=failed" : " kept=queued");
    emit push(PushType::BackgroundError,
              tr("Не удалось синхронизировать http-данные: %1 \n %2").arg(error.message(), error.description()),
              false);
}

void BackSyncDBService::pushFailed(const AppException& error, bool apiError)
{
    const QString message = error.message();
    const QString description = error.description();
    VL_LOG_WARNING("[SYNC][HTTP] op=sent status=error msg=", message, " desc=", description);
    const QString notice = tr("Не удалось синхронизировать http-данные: %1 \n %2").arg(message, description);
    if (apiError) {
        emit push(PushType::BackgroundError, notice, false);
        return;
    }
    const int before = pushErrors.fetch_add(1);
    if (before > 3) {
        pushErrors = 0;
        emit push(PushType::BackgroundError, notice, false);
    }
}

QFuture<QJsonObject> BackSyncDBService::httpRequestFuture(const QJsonObject& request)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [this, request]() -> QJsonObject {
        if (request.isEmpty())
            return QJsonObject();
        const QString resource = request.constBegin().key();
        const QJsonValue value = request.constBegin().value();
        if (!apiPaths.contains(resource) || !value.isObject())
            return QJsonObject();
        QJsonObject body = value.toObject();
        const QString operation = body.value(TypeOperation).toString();
        body.remove(TypeOperation);
        QFuture<QJsonObject> sent;
        if (!requestFor(resource, operation, body, body.value(QLatin1String("uuid")).toString(), &sent))
            return QJsonObject();
        return await(sent);
    });
}
