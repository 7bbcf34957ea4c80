#pragma once

#include "services/syncdb/isyncdbservice.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

class AppEnv;
class AppException;
class VLAPI;
class VLAPIException;

// The terminal's cloud sync service. Each cycle starts two tasks side by side
// on the global thread pool:
// - the pull (terminalSync): one sync-db request carries up to `rows_to_sent`
//   unsent rows of the `sync` outbox to the cloud and brings back what changed
//   there since `lastUpdate` less one interval; the reply is applied in ONE
//   write transaction (its tables, "last_update" and the marks of the sent
//   rows), then `lastUpdate` advances, `tableSynced` is emitted per written
//   table, and the device clock is compared with the cloud's;
// - the push (httpSync): the queued requests of the `http_sync` outbox are
//   replayed one by one against the cloud's resources; each row is marked sent
//   as soon as its own request was accepted. Nothing blocks the queue: a row
//   no request can send is marked sent with one log line; a row the cloud
//   refuses for good (CloudFailure::Refused, a 4xx other than 401, 408, 429)
//   is tried again in the next rounds up to RefusedAttempts times and then
//   kept as failed with the cloud's answer; the rows after either go on. A
//   failure of the link (no connection, a time-out, 5xx, 401) ends the round
//   and leaves the rows queued. A create names its document by the row's
//   entity uuid when its body names none, the same in every attempt.
// The next cycle starts `http_sync_ms` after the pull ended (single-shot timer).
//
// Threads: the service lives on the GUI thread; run, stop, flush, update and
// the timer run there and never block on a future (flush hands back the future
// of a pool task, stop waits in a local event loop). The tasks run on the
// pool and wait there for the client's futures, whose exchanges run on the
// GUI thread's event loop.
class BackSyncDBService : public ISyncDBService
{
    Q_OBJECT
public:
    // How often the cloud may refuse one queued request before it is kept as failed.
    static constexpr int RefusedAttempts = 3;

    BackSyncDBService(VLAPI* api, AppEnv* env, QObject* parent = nullptr);
    ~BackSyncDBService() override;

    bool isConnect() override;

    // When online: stops the timer, runs (or joins) one pull and then one push
    // on the pool, and re-arms the timer on this thread once both have ended.
    // Returns the future of that work (so the GUI thread can wait for it
    // without blocking); when offline, an already finished future.
    QFuture<void> flush();

    // Starts the pull task, or returns the running one.
    QFuture<void> terminalSync(bool withOutbox);
    // Starts the push task, or returns the running one.
    QFuture<void> httpSync(bool withOutbox);

    // Sends one resource request at once on the pool: `request` holds one
    // member named by a resource ("orders", "warehouse_writeoff", ...) whose
    // object carries "type_operation" ("post", "patch", "delete") and, for
    // patch and delete, the "uuid" of the resource. The future's value is the
    // cloud's reply, or an empty object when nothing was sent.
    QFuture<QJsonObject> httpRequestFuture(const QJsonObject& request) override;

    // Writes one table of a pull reply in its own transaction on the calling
    // thread's connection (the pull itself writes a whole reply at once).
    // Throws AppException when the write fails.
    void updateTable(const QString& table, const QJsonArray& rows);

    // The tables pulled from the cloud: cloud name -> local name.
    const QMap<QString, QString>& syncTableMap() const { return syncTables; }

    // For tests: the clock (Unix seconds) the cloud's time is compared with.
    void setClock(std::function<qint64()> nowSecs);
    bool isTimerActive() const { return syncTimer.isActive(); }

public slots:
    void run() override;
    void stop() override;

signals:
    void syncError(QString error);
    void timeout(int msec);
    void httpSyncFinished();

private slots:
    void update();
    // The terminal went online or offline. Before the core has started the
    // sync (after a sign-in), going offline ends no first sync: a cloud
    // request that failed before any sign-in must not start the services
    // on a store the sign-in has not filled yet.
    void onlineChanged();

private:
    struct QueuedRequest
    {
        QString uuid;
        QString entityUuid;
        QJsonObject body;
    };

    void pullTask(bool withOutbox);
    void pushTask(bool withOutbox);
    // Sends the queued rows resource by resource; marks each accepted row
    // (and each row no request can send). Returns the number of rows marked;
    // throws on a failure that is not a refusal of one row (the cloud
    // unreachable, a time-out, the store).
    int httpSendBatch(const QMap<QString, QList<QueuedRequest>>& batch);
    // One refusal of a queued row by the cloud: counted and logged, kept as
    // failed at the last attempt.
    void refused(const QueuedRequest& queued, const VLAPIException& error);
    // Puts the terminal's uuid of a document into a create's body that names none.
    static void nameDocument(QJsonObject& body, const QString& entityUuid);
    // The request of one resource operation; false when there is none.
    bool requestFor(const QString& resource, const QString& operation, const QJsonObject& body,
                    const QString& id, QFuture<QJsonObject>* request) const;
    void finishFirstSync();
    // Waits until the running pull, push and flush have ended; on this
    // object's thread the wait runs a local event loop instead of blocking.
    void waitForTasks();
    void pullFailed(const AppException& error, bool apiError);
    void pushFailed(const AppException& error, bool apiError);
    qint64 now() const;

    AppEnv* env;
    bool sendOutbox = true;
    VLAPI* api;
    QTimer syncTimer;
    std::atomic<bool> firstSyncPending{true};
    // Set by stop() until the next run(): nothing re-arms the timer meanwhile.
    std::atomic<bool> stopping{false};
    // Set by run(), cleared by stop().
    bool started = false;
    mutable QMutex futuresMutex; // guards the futures below
    QFuture<void> pullFuture;
    QFuture<void> pushFuture;
    QFuture<void> flushFuture;
    std::atomic<int> pullErrors{0};
    std::atomic<int> pushErrors{0};
    QMap<QString, QString> syncTables;
    QMap<QString, QString> apiPaths;
    std::function<qint64()> clock;
};
