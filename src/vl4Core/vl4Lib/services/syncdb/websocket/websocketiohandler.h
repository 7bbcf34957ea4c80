#pragma once

#include "appcore/flowresult.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "services/syncdb/syncdatareceiver.h"
#include "services/syncdb/websocket/websocketmessagebuilder.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QQueue>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class AppEnv;
class LogicService;

// Executes the messages of the local WebSocket protocol that reach this
// device; it has no connection of its own: the owner (the terminal peer or
// the waiter client) hands it every received text and delivers the answers it
// emits through sendJson(obj, to), always to the device that asked and under
// the request id it asked with.
// - "initDB": the tables of the snapshot list, read on the global pool and
//   without secrets (InitDbSnapshot), a bounded number at a time (more wait
//   in a short queue; beyond it the request is answered "error", code
//   "failed"); a request naming a table that is not served gets one "error"
//   answer (code "refused") and nothing else;
// - "sync": the data goes through SyncDataReceiver; the "ok" answer comes
//   once the store has written it, a failure is answered "error" (code
//   "failed"), data for tables that are not synchronised is refused (code
//   "refused") and changes nothing; a resent request is not applied twice;
// - "runFlow": emitted as runFlow with a promise; the outcome is answered
//   "ok" or "error" with the flow's message and description; a flow nobody
//   runs, or that fails otherwise, is answered with an error too. A repeated
//   request (the same sender and request id) gets the first answer again and
//   never runs the flow a second time: a flow still running is never
//   forgotten, and the last 512 answers of each device are kept (of the 256
//   devices answered last); a refusal made before the flow ran
//   (RefusalException) is not kept;
// - a request that is not an object of the protocol, or lacks its request id,
//   is answered with an error (code "refused") where it can be, and changes
//   nothing; a message whose sender id is of the wrong form (LanIdentity) is
//   dropped unanswered;
// - an "initDB" answer writes whole tables (the users and their rights, the
//   registers among them): it is taken only where the owner takes snapshots
//   (the waiter link, from the host it connected to). Terminals never ask
//   each other for one, so on the peer network such an answer is dropped.
class WebSocketIOHandler : public QObject
{
    Q_OBJECT
public:
    WebSocketIOHandler(AppEnv* env, LogicService* logic, QObject* parent = nullptr);

    QFuture<void> handleIncoming(const QString& message);
    // The same for a message parsed already (the peer has read its envelope).
    QFuture<void> handleIncoming(const QJsonObject& message);
    void setMasterMode(bool on);
    // Snapshots read at a time, and requests waiting beyond them.
    void setSnapshotLimits(int running, int waiting);
    // The device went away: the snapshots it waits for are not read.
    void forgetRequester(const QString& from);
    bool masterMode() const { return master; }
    // Whether "initDB" answers are written to the store (the default).
    void setSnapshotAnswersTaken(bool on) { snapshotAnswersTaken = on; }
    // Whether a "sync" request with this id was received before.
    bool seenSync(const QString& requestId) const { return receiver.seen(requestId); }
    SyncDataReceiver& dataReceiver() { return receiver; }
    const WebSocketMessageBuilder& builder() const { return messageBuilder; }

signals:
    void sendBroadcast(QJsonObject obj);
    void sendJson(QJsonObject obj, QString to);
    void updateEnvEntity(QString table);
    void firstSyncFinished();
    void syncFinished();
    void tableSynced(QString table);
    void tableSyncing(QString text);
    void initDbRequested(QJsonObject payload);
    void initDbResponse(QJsonObject payload);
    void syncRequested(QJsonObject obj);
    void responseReceived(QString requestId, bool ok);
    // Every response, with its sender and whether it refuses for good.
    void answered(QString requestId, QString from, bool ok, bool refused);
    void runFlow(QString flowName, QJsonObject args, QSharedPointer<QPromise<FlowResult>> promise);
    void proccessFlow(QJsonObject obj);
    void flowResult(QJsonObject obj);
    // A table of a received snapshot could not be written.
    void writeFailed(QString table, QString message);

private slots:
    void onInitDbRequested(QJsonObject payload);
    void onInitDbResponse(QJsonObject payload);
    void onSyncRequested(QJsonObject payload);
    void onRunFlowRequested(QJsonObject obj);

private:
    struct Snapshot
    {
        QString from;
        QString requestId;
        QStringList tables;
    };

    struct FlowAnswers
    {
        QHash<QString, QJsonObject> answers; // by request id
        QQueue<QString> order;               // oldest first
    };

    void startSnapshot(const Snapshot& snapshot);
    void refuse(const QString& cmd, const QString& from, const QString& requestId, const QString& description);
    void keepFlowAnswer(const QString& from, const QString& requestId, const QJsonObject& answer);

    AppEnv* env;
    WebSocketMessageBuilder messageBuilder;
    SyncDataReceiver receiver;
    TablesUpdater tablesUpdater;
    bool firstSync = true;
    bool snapshotAnswersTaken = true;
    bool master = false;
    // Flows run for other devices: those still running (by sender and
    // request id), never forgotten before they end, and the answers of those
    // that ended, by sender, so that one device's requests never push out
    // another's answers; the senders answered longest ago come first.
    QSet<QString> runningFlows;
    QHash<QString, FlowAnswers> flowAnswers;
    QStringList flowAskers;
    int snapshotsRunning = 0;
    int maxSnapshotsRunning = 2;
    int maxSnapshotsWaiting = 8;
    QQueue<Snapshot> waitingSnapshots;
};
