/*
 * Parses each message its owner hands over, checks the sender and the ids, and turns it into a
 * signal chosen by type and command; request signals are wired back to slots of the same object.
 * Snapshot requests pass through a limited number of pool reads with a queue behind them, sync
 * data goes to the receiver, and a flow leaves as a signal with a promise whose end produces the
 * answer. Replies leave through sendJson with the id of the asking device and of its request. The
 * counter, the queue and the kept flow answers are changed in the slots and continuations, not in
 * the pool task.
 */
#include "services/syncdb/websocket/websocketiohandler.h"

#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "exceptions/refusalexception.h"
#include "services/syncdb/initdbsnapshot.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/websocket/localsyncwsmessage.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThreadPool>
#include <QtConcurrent>

using namespace LocalSyncWsMessage;

namespace {

// Answers of flows kept for a repeat, per asking device, and the devices
// whose answers are kept (as many as the connections a terminal takes).
constexpr int KeptFlowAnswers = 512;
constexpr int KeptFlowAskers = 256;

// This text and the ones below are the message part of an error answer. They are looked up at each
// call, so a translator installed after start-up still takes effect.
QString refusedMessage()
{
    return QCoreApplication::translate("WebSocketIOHandler", "Запрос не принят");
}

QString unavailableTableMessage()
{
    return QCoreApplication::translate("WebSocketIOHandler", "Таблица недоступна");
}

QString busyMessage()
{
    return QCoreApplication::translate("WebSocketIOHandler", "Терминал занят, повторите позже");
}

QString flowNotRunMessage()
{
    return QCoreApplication::translate("WebSocketIOHandler", "Действие не выполнено");
}

} // namespace

WebSocketIOHandler::WebSocketIOHandler(AppEnv* env, LogicService* logic, QObject* parent)
    : QObject(parent), env(env), messageBuilder(env), receiver(env, logic)
{
    // The handler listens to its own signals, so handleIncoming only has to emit. On this object's
    // thread the default connection runs the slot inside the emit, before handleIncoming returns.
    connect(this, &WebSocketIOHandler::initDbRequested, this, &WebSocketIOHandler::onInitDbRequested);
    connect(this, &WebSocketIOHandler::initDbResponse, this, &WebSocketIOHandler::onInitDbResponse);
    connect(this, &WebSocketIOHandler::syncRequested, this, &WebSocketIOHandler::onSyncRequested);
    connect(this, &WebSocketIOHandler::proccessFlow, this, &WebSocketIOHandler::onRunFlowRequested);
    connect(&receiver, &SyncDataReceiver::updateEnvEntity, this, &WebSocketIOHandler::updateEnvEntity);
}

void WebSocketIOHandler::setMasterMode(bool on)
{
    // The flag is passed on so that the handler and its receiver switch roles together.
    master = on;
    receiver.setMasterMode(on);
}

QFuture<void> WebSocketIOHandler::handleIncoming(const QString& message)
{
    const std::optional<QJsonObject> parsed = parse(message);
    // Text that does not parse gives no sender or request id to answer to, so it is dropped and
    // the future is already finished.
    if (!parsed)
        return QtFuture::makeReadyFuture();
    return handleIncoming(*parsed);
}

QFuture<void> WebSocketIOHandler::handleIncoming(const QJsonObject& obj)
{
    const QString from = text(obj, FromKey);
    // An id of the wrong form is neither answered, nor logged, nor stored.
    if (from == messageBuilder.senderId() || !LanIdentity::isValidSenderId(from)
        || text(obj, RequestIdKey).size() > MaxRequestIdLength)
        return QtFuture::makeReadyFuture();
    // A request with an unknown command falls through without a signal and gets no answer. A
    // response with an unknown command still reports responseReceived and answered.
    const QString type = text(obj, TypeKey);
    const QString cmd = text(obj, CmdKey);
    if (type == Request) {
        if (cmd == CmdInitDb)
            emit initDbRequested(obj);
        else if (cmd == CmdSync)
            emit syncRequested(obj);
        else if (cmd == CmdRunFlow)
            emit proccessFlow(obj);
    } else if (type == Response) {
        const QString requestId = text(obj, RequestIdKey);
        const bool ok = text(obj, StatusKey) == Ok;
        emit responseReceived(requestId, ok);
        // The last flag needs both a status other than ok and the code Refused: an error with the
        // code Failed arrives as ok=false, refused=false, and an ok answer is never a refusal
        // whatever code it carries.
        emit answered(requestId, from, ok, !ok && text(obj, ErrorCodeKey) == Refused);
        // The two general signals have gone out by this point; what is withheld here is the
        // writing of the tables.
        if (cmd == CmdInitDb && !snapshotAnswersTaken)
            VL_LOG_WARNING("[SYNCDB] op=initDB status=refused from=", from, " request_id=", requestId,
                           " reason=an answer to no request of this device");
        else if (cmd == CmdInitDb)
            emit initDbResponse(obj.value(PayloadKey).toObject());
        else if (cmd == CmdSync)
            emit syncFinished();
        else if (cmd == CmdRunFlow)
            emit flowResult(obj);
    }
    // The future does not wait for the snapshot, sync or flow that was started; their outcome
    // arrives through sendJson.
    return QtFuture::makeReadyFuture();
}

void WebSocketIOHandler::refuse(const QString& cmd, const QString& from, const QString& requestId,
                                const QString& description)
{
    // The technical reason goes to the log and into the description of the answer, while the user
    // message is the fixed translated one. An empty request id is passed on as it is.
    VL_LOG_WARNING("[SYNCDB] op=", cmd, " status=refused from=", from, " request_id=", requestId,
                   " reason=", description);
    emit sendJson(messageBuilder.errorResponse(cmd, from, requestId, Refused, description, refusedMessage()), from);
}

void WebSocketIOHandler::onInitDbRequested(QJsonObject request)
{
    const QString requestId = text(request, RequestIdKey);
    const QString from = text(request, FromKey);
    const QJsonValue payload = request.value(PayloadKey);
    const QJsonValue tables = payload.toObject().value(TablesKey);
    // A missing payload or table list is accepted and read as an empty array. One that is present
    // with the wrong type is refused, and an explicit null counts as present.
    if (requestId.isEmpty() || (!payload.isUndefined() && !payload.isObject())
        || (!tables.isUndefined() && !tables.isArray())) {
        refuse(CmdInitDb, from, requestId, QStringLiteral("malformed request"));
        return;
    }
    QStringList refused;
    const QStringList served = InitDbSnapshot::servedTables(tables.toArray(), &refused);
    if (!refused.isEmpty()) {
        const QString description = QStringLiteral("tables not served: %1").arg(refused.join(QStringLiteral(", ")));
        VL_LOG_WARNING("[SYNCDB] op=initDB status=refused from=", from, " request_id=", requestId,
                       " reason=", description);
        // One error answer and nothing else: no table of the request is read.
        emit sendJson(messageBuilder.errorResponse(CmdInitDb, from, requestId, Refused, description,
                                                   unavailableTableMessage()),
                      from);
        return;
    }
    // With nothing to read, the ok answer goes out at once and takes no reading slot; the builder
    // leaves the empty payload out.
    if (served.isEmpty()) {
        emit sendJson(messageBuilder.response(CmdInitDb, from, requestId, {}, true, {}, {}), from);
        return;
    }
    // With the default limits of 2 and 8, two requests are read, eight more wait and an eleventh
    // is turned away. It gets the code Failed, not Refused, because the same request may succeed
    // later.
    if (snapshotsRunning >= maxSnapshotsRunning) {
        if (waitingSnapshots.size() >= maxSnapshotsWaiting) {
            VL_LOG_WARNING("[SYNCDB] op=initDB status=busy from=", from, " request_id=", requestId,
                           " waiting=", int(waitingSnapshots.size()));
            emit sendJson(messageBuilder.errorResponse(CmdInitDb, from, requestId, Failed,
                                                       QStringLiteral("busy"), busyMessage()),
                          from);
            return;
        }
        waitingSnapshots.enqueue(Snapshot{from, requestId, served});
        return;
    }
    startSnapshot(Snapshot{from, requestId, served});
}

void WebSocketIOHandler::setSnapshotLimits(int running, int waiting)
{
    // At least one read must be allowed, or queued requests would have no ending read to start
    // them. Zero waiting is valid: whatever exceeds the running reads is then answered busy.
    // Requests already queued stay queued when the limits change.
    maxSnapshotsRunning = qMax(1, running);
    maxSnapshotsWaiting = qMax(0, waiting);
}

void WebSocketIOHandler::forgetRequester(const QString& from)
{
    // Only waiting requests are dropped. A read already running ends as usual and emits its
    // answer, for an id that may have no connection by then.
    waitingSnapshots.removeIf([&from](const Snapshot& snapshot) { return snapshot.from == from; });
}

void WebSocketIOHandler::startSnapshot(const Snapshot& snapshot)
{
    // The slot is counted before the read starts and given back in the continuation below, so that
    // requests arriving in between see it taken.
    ++snapshotsRunning;
    // Copies are needed because the caller's snapshot may be a temporary that is gone when the
    // pool task and the continuation run.
    const QString from = snapshot.from;
    const QString requestId = snapshot.requestId;
    const QStringList served = snapshot.tables;
    // The task captures the table list and not this object, so it does not depend on the handler
    // still existing. An exception thrown in it is kept in the future and comes out again at
    // done.result().
    const QFuture<QJsonObject> read = QtConcurrent::run(QThreadPool::globalInstance(), [served] {
        DbConnectionManager* manager = DbConnectionManager::instance();
        if (!manager)
            throw AppException();
        return InitDbSnapshot::read(manager->database(), served);
    });
    vl::onFinished(read, this, [this, from, requestId](QFuture<QJsonObject> done) {
        try {
            const QJsonObject result = done.result();
            emit sendJson(messageBuilder.response(CmdInitDb, from, requestId, result, true, {}, {}), from);
        } catch (const AppException& error) {
            VL_LOG_CRITICAL("[SYNCDB] op=initDB status=error request_id=", requestId, " db-error=",
                            error.description());
            emit sendJson(messageBuilder.errorResponse(CmdInitDb, from, requestId, Failed, error.description(), {}),
                          from);
        }
        // The slot is freed before the next request is taken, so with a queue the count goes from
        // 2 to 1 and back to 2. An AppException reaches this point too, and a failed read does not
        // block the queue.
        --snapshotsRunning;
        if (!waitingSnapshots.isEmpty())
            startSnapshot(waitingSnapshots.dequeue());
    });
}

void WebSocketIOHandler::onInitDbResponse(QJsonObject payload)
{
    // Tables are written one at a time in the key order of the JSON object. A failure is reported
    // for its own table and the loop goes on, so a snapshot can end up applied in part.
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
        const QJsonArray rows = it.value().toArray();
        // An empty list, or a value that is not an array, leaves the stored table as it is instead
        // of emptying it, and no table signal is sent.
        if (rows.isEmpty())
            continue;
        emit tableSyncing(it.key());
        try {
            tablesUpdater.updateTable(it.key(), rows);
            emit tableSynced(it.key());
        } catch (const AppException& error) {
            VL_LOG_CRITICAL("[SYNCDB] op=updateTable status=error table=", it.key(), " msg=", error.message(),
                            " desc=", error.description());
            emit writeFailed(it.key(), error.message());
        }
    }
    // This is sent once in the life of the handler, even if the payload was empty or some tables
    // failed; syncFinished follows every time.
    if (firstSync) {
        firstSync = false;
        emit firstSyncFinished();
    }
    emit syncFinished();
}

void WebSocketIOHandler::onSyncRequested(QJsonObject request)
{
    const QString requestId = text(request, RequestIdKey);
    const QString from = text(request, FromKey);
    const QJsonValue payload = request.value(PayloadKey);
    if (requestId.isEmpty() || (!payload.isUndefined() && !payload.isObject())) {
        refuse(CmdSync, from, requestId, QStringLiteral("malformed request"));
        return;
    }
    // The receiver ends its batches on this thread, right after the store
    // committed them: the answer goes out in that same turn of the event loop.
    // A batch dropped unwritten (the receiver is going) is not answered.
    const QJsonValue upTo = payload.toObject().value(UpToKey);
    // A missing, null or text value becomes -1, meaning that the sender gave no position.
    const qint64 position = upTo.isDouble() ? qint64(upTo.toDouble(-1)) : -1;
    vl::then(receiver.receive(requestId, payload.toObject().value(DataKey), from, position), this,
             [this, from, requestId](QFuture<SyncDataReceiver::Outcome> done) {
                 if (done.resultCount() == 0)
                     return;
                 const SyncDataReceiver::Outcome outcome = done.result();
                 // The code tells a lasting refusal from a failure; the sender gets it back as the
                 // refused flag of its answered signal.
                 if (outcome.ok)
                     emit sendJson(messageBuilder.response(CmdSync, from, requestId, {}, true, {}, {}), from);
                 else
                     emit sendJson(messageBuilder.errorResponse(CmdSync, from, requestId,
                                                                outcome.refused ? Refused : Failed,
                                                                outcome.description, outcome.message),
                                   from);
             });
}

void WebSocketIOHandler::keepFlowAnswer(const QString& from, const QString& requestId, const QJsonObject& answer)
{
    // Taking the sender out here and appending it below moves it to the end, so the list runs from
    // the one answered longest ago to the latest.
    flowAskers.removeOne(from);
    // Only a sender without kept answers needs room. With 256 senders kept, a 257th pushes out the
    // first in the list together with all its answers.
    if (!flowAnswers.contains(from) && flowAnswers.size() >= KeptFlowAskers)
        flowAnswers.remove(flowAskers.takeFirst());
    flowAskers.append(from);
    FlowAnswers& kept = flowAnswers[from];
    kept.answers.insert(requestId, answer);
    kept.order.enqueue(requestId);
    // The queue and the hash shrink together: a 513th answer takes the oldest id off the queue and
    // its answer out of the hash. An id enters the queue once, since a repeat of a kept request is
    // answered before it gets here.
    while (kept.order.size() > KeptFlowAnswers)
        kept.answers.remove(kept.order.dequeue());
}

void WebSocketIOHandler::onRunFlowRequested(QJsonObject request)
{
    const QString requestId = text(request, RequestIdKey);
    const QString from = text(request, FromKey);
    const QString flowName = text(request, FlowNameKey);
    const QJsonValue args = request.value(ArgsKey);
    if (requestId.isEmpty() || flowName.isEmpty() || (!args.isUndefined() && !args.isObject())) {
        refuse(CmdRunFlow, from, requestId, QStringLiteral("malformed request"));
        return;
    }

    // Sent again (the link dropped before the answer): never run twice. A
    // flow still running answers when it ends.
    const QString key = from + QLatin1Char('\n') + requestId;
    // The key joins sender and request id, so the same id from two devices means two flows.
    if (runningFlows.contains(key))
        return;
    const QJsonObject known = flowAnswers.value(from).answers.value(requestId);
    // An empty object means that no answer is kept: a built answer always has at least its type
    // and status.
    if (!known.isEmpty()) {
        emit sendJson(known, from);
        return;
    }
    runningFlows.insert(key);

    // The promise is shared because signal arguments are copied and a QPromise can only be moved.
    // If nobody takes it, the last reference ends with this method and the future is cancelled.
    auto promise = QSharedPointer<QPromise<FlowResult>>::create();
    promise->start();
    // Also answers a promise that is dropped unfinished (cancelled).
    vl::onFinished(promise->future(), this, [this, key, from, requestId](QFuture<FlowResult> done) {
        QJsonObject answer;
        bool ran = true;
        try {
            done.waitForFinished(); // a failure stored in the promise is thrown here
            if (done.isCanceled() || done.resultCount() == 0) {
                answer = messageBuilder.response(CmdRunFlow, from, requestId, {}, false, {}, flowNotRunMessage());
            } else {
                const QList<QJSValue> values = done.result().values();
                // A flow that ended but reports a failure is answered as an error, yet it counts
                // as run and its answer is kept.
                answer = FlowResult::isFailure(values)
                    ? messageBuilder.response(CmdRunFlow, from, requestId, {}, false, FlowResult::description(values),
                                              FlowResult::message(values))
                    : messageBuilder.response(CmdRunFlow, from, requestId, {}, true, {}, {});
            }
        } catch (const AppException& error) {
            answer = messageBuilder.response(CmdRunFlow, from, requestId, {}, false, error.description(),
                                             error.message());
            ran = !dynamic_cast<const RefusalException*>(&error);
        } catch (...) {
            // Other exceptions give no text to pass on, so the general message is used. The flow
            // still counts as run, and a repeat gets this answer.
            answer = messageBuilder.response(CmdRunFlow, from, requestId, {}, false, {}, flowNotRunMessage());
        }
        // The mark is removed and the answer kept within one continuation, so a repeat handled on
        // this thread finds either the one or the other.
        runningFlows.remove(key);
        // A refusal ran nothing: it takes no room, and a resend is judged anew.
        if (ran)
            keepFlowAnswer(from, requestId, answer);
        emit sendJson(answer, from);
    });
    // Emitted last, once the id is marked and the continuation attached, so a flow that ends
    // within the emit is answered like one that ends later.
    emit runFlow(flowName, args.toObject(), promise);
}
