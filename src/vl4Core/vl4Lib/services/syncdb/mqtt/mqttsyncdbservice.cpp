#include "services/syncdb/mqtt/mqttsyncdbservice.h"

#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/mqtt/localsyncmqttmessage.h"
#include "utils/logmessage.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <utility>

MqttSyncDBService::MqttSyncDBService(AppEnv* env, LogicService* logic, QObject* parent)
    : ILocalSyncDbService(parent),
      env(env),
      ids(env),
      receiver(env, logic),
      delivery([this](const QString& to, const QString& batchId, const QJsonObject& data) {
          return sendBatch(to, batchId, data);
      })
{
    debounceTimer.setSingleShot(true);
    connect(&client, &MqttClient::stateChanged, this, &MqttSyncDBService::mqttStateChanged);
    connect(&client, &MqttClient::messageReceived, this, &MqttSyncDBService::messageReceived);
    connect(&client, &MqttClient::messageSent, this, &MqttSyncDBService::onMessageSent);
    connect(&reconnectTimer, &QTimer::timeout, this, &MqttSyncDBService::tryConnectMqtt);
    connect(&heartbeatTimer, &QTimer::timeout, this, &MqttSyncDBService::heartbeatTimeout);
    connect(&debounceTimer, &QTimer::timeout, this, &MqttSyncDBService::debouncePublish);
    connect(&receiver, &SyncDataReceiver::generalShiftOpen, this, &MqttSyncDBService::generalShiftOpen);
    connect(&receiver, &SyncDataReceiver::generealShiftClose, this, &MqttSyncDBService::generealShiftClose);
    connect(&receiver, &SyncDataReceiver::updateEnvEntity, this, &MqttSyncDBService::updateEnvEntity);
    connect(&env->mqttConfig, &PrivateEnvVariable::changed, this, &MqttSyncDBService::restart);
    setTimings(timings);
}

MqttSyncDBService::~MqttSyncDBService()
{
    stop();
}

void MqttSyncDBService::setTimings(const LocalSyncTimings& value)
{
    timings = value;
    heartbeatTimer.setInterval(timings.heartbeatMs);
    debounceTimer.setInterval(timings.debounceMs);
    delivery.setRetryInterval(timings.deliveryRetryMs);
    delivery.setResendInterval(timings.deliveryResendMs);
}

int MqttSyncDBService::reconnectInterval() const
{
    return timings.mqttReconnectMs >= 0 ? timings.mqttReconnectMs : env->mqttConfig.value().offline_check_timeout;
}

bool MqttSyncDBService::isConnect()
{
    return client.state() == MqttClient::Connected;
}

void MqttSyncDBService::run()
{
    const MqttConfig config = env->mqttConfig.value();
    if (!config.enabled) {
        stop();
        return;
    }
    if (isConnect())
        return;
    if (!running) {
        running = true;
        connect(&env->syncModel, &SyncModel::inserted, this, &MqttSyncDBService::publish, Qt::UniqueConnection);
        delivery.setMarkLifetime(env->localSyncConfig.value().delivery_mark_days);
    }
    baseTopic = LocalSyncMqttMessage::baseTopic(env->domain.value(), env->pointConfig.value().id);
    client.setHostname(config.host);
    client.setPort(quint16(config.port));
    client.setUsername(config.login);
    client.setPassword(config.password);
    client.setClientId(ids.senderId());
    client.setCleanSession(false);
    client.setSubscription(LocalSyncMqttMessage::subscription(baseTopic), qos);
    recalculateMaster();
    client.connectToHost();
}

void MqttSyncDBService::stop()
{
    running = false;
    reconnectTimer.stop();
    heartbeatTimer.stop();
    debounceTimer.stop();
    disconnect(&env->syncModel, &SyncModel::inserted, this, &MqttSyncDBService::publish);
    delivery.receiverDown(BrokerReceiver);
    brokerUp = false;
    for (auto it = heard.constBegin(); it != heard.constEnd(); ++it)
        delivery.receiverDown(it.key());
    client.disconnectFromHost();
}

void MqttSyncDBService::retire()
{
    // The library acknowledges a message to the broker as soon as it has come,
    // before it is written: the broker then counts it as delivered and never
    // sends it again. What came is written before this transport goes (a
    // terminal that quits while it takes what the broker kept for it would
    // otherwise lose the rest for good); the program's end lets the pending
    // work finish before the services go. Messages the library took before
    // the connection ended may still be on their way to this thread: they
    // reach the receiver before it is asked whether it is done.
    client.finishReceiving();
    if (receiver.idle()) {
        deleteLater();
        return;
    }
    VL_LOG_DEBUG("[MQTT] op=stop status=writing-received");
    // The program's end waits for it too (PendingWorkDrain), however long
    // the writing takes within FinishReceivedMs.
    retiring = std::make_unique<vl::PendingWorkDrain::Hold>();
    const auto gone = [this] {
        retiring.reset();
        deleteLater();
    };
    connect(&receiver, &SyncDataReceiver::drained, this, gone);
    QTimer::singleShot(FinishReceivedMs, this, [gone] {
        VL_LOG_WARNING("[MQTT] op=stop status=error msg=\"received messages not all written\"");
        gone();
    });
}

void MqttSyncDBService::restart()
{
    if (env->mqttConfig.value().enabled)
        run();
    else
        stop();
}

void MqttSyncDBService::mqttStateChanged()
{
    VL_LOG_DEBUG("[MQTT] op=stateChanged state=", qPrintable(MqttClient::stateName(client.state())));
    if (client.state() == MqttClient::Connected) {
        reconnectTimer.stop();
        heartbeatTimer.start();
        heartbeatTimeout();
        // What was on its way to each terminal heard goes again: the broker
        // may have lost it with the connection.
        for (auto it = heard.constBegin(); it != heard.constEnd(); ++it) {
            if (it->confirms) {
                delivery.receiverUp(it.key());
                tellPosition(it.key());
            }
        }
        brokerUp = false;
        updateBrokerDelivery();
    } else if (client.state() == MqttClient::Disconnected) {
        heartbeatTimer.stop();
        sentBatches.clear();
        delivery.receiverDown(BrokerReceiver);
        brokerUp = false;
        for (auto it = heard.constBegin(); it != heard.constEnd(); ++it)
            delivery.receiverDown(it.key());
        if (running && env->mqttConfig.value().enabled && !reconnectTimer.isActive())
            reconnectTimer.start(reconnectInterval());
    }
    emit connectedChanged();
}

void MqttSyncDBService::tryConnectMqtt()
{
    if (running && env->mqttConfig.value().enabled)
        client.connectToHost();
    else
        reconnectTimer.stop();
}

void MqttSyncDBService::heartbeatTimeout()
{
    expireDevices();
    if (!isConnect())
        return;
    const TermianlConfig terminal = env->terminalConfig.value();
    client.publish(LocalSyncMqttMessage::heartbeatTopic(baseTopic),
                   LocalSyncMqttMessage::heartbeat(ids.senderId(), LanIdentity::lanId(env->uuid.value()), terminal.terminalName,
                                                   terminal.user_id, terminal.is_master),
                   qos, false);
}

void MqttSyncDBService::publish(QList<Sync> syncs)
{
    pendingRows += syncs;
    debounceTimer.start();
}

void MqttSyncDBService::manualPublish(QList<Sync> syncList)
{
    if (syncList.isEmpty())
        return;
    debounceTimer.stop();
    delivery.offer(std::exchange(pendingRows, {}) + syncList);
}

void MqttSyncDBService::debouncePublish()
{
    delivery.offer(std::exchange(pendingRows, {}));
}

bool MqttSyncDBService::sendBatch(const QString& to, const QString& batchId, const QJsonObject& data)
{
    if (!isConnect())
        return false;
    if (to == BrokerReceiver) {
        const int id = client.publish(baseTopic, LocalSyncMqttMessage::data(data, ids.senderId(), batchId), qos, false);
        if (id < 0)
            return false;
        sentBatches.insert(id, batchId);
        return true;
    }
    const PeerDelivery::Span span = delivery.span(to);
    return client.publish(baseTopic,
                          LocalSyncMqttMessage::data(data, ids.senderId(), batchId, to, qMax(span.after, span.lastId)),
                          qos, false)
        >= 0;
}

void MqttSyncDBService::updateBrokerDelivery()
{
    bool needed = false;
    for (const Heard& entry : std::as_const(heard))
        needed = needed || !entry.confirms;
    needed = needed && isConnect() && running;
    if (needed == brokerUp)
        return;
    brokerUp = needed;
    if (needed)
        delivery.receiverUp(BrokerReceiver);
    else
        delivery.receiverDown(BrokerReceiver);
}

void MqttSyncDBService::onHeartbeat(const QString& from, const QJsonObject& payload)
{
    const bool known = heard.contains(from);
    if (!known && heard.size() >= MaxHeardDevices) {
        VL_LOG_WARNING("[MQTT] op=heartbeat status=refused reason=\"too many devices\" from=", from);
        return;
    }
    Heard& entry = heard[from];
    const bool confirmed = known && entry.confirms;
    entry.device = LocalSyncMqttMessage::readHeartbeat(payload, QDateTime::currentSecsSinceEpoch());
    entry.confirms = LocalSyncMqttMessage::confirmsBatches(payload);
    entry.since.start();
    const bool confirms = entry.confirms;
    emit heartbitDevice(entry.device);
    if (confirms && !confirmed && isConnect() && running) {
        const auto told = toldPositions.constFind(from);
        if (told != toldPositions.constEnd())
            delivery.receiverAt(from, told.value());
        else
            delivery.receiverUp(from);
        toldPositions.remove(from);
        // Heard anew: it learns what this terminal holds of its outbox.
        tellPosition(from);
    } else if (!confirms && confirmed) {
        delivery.receiverDown(from);
    }
    if (!known || confirms != confirmed)
        updateBrokerDelivery();
}

void MqttSyncDBService::tellPosition(const QString& to)
{
    vl::then(SyncDataReceiver::positionOf(to), this, [this, to](QFuture<qint64> done) {
        if (done.resultCount() == 0 || !isConnect() || !running)
            return;
        // Told also when nothing of its outbox is known here: the other then
        // sends all of it rather than trust a mark a device under this
        // terminal's id may have moved.
        client.publish(LocalSyncMqttMessage::confirmTopic(baseTopic),
                       LocalSyncMqttMessage::position(ids.senderId(), to, done.result()), qos, false);
    });
}

void MqttSyncDBService::onPosition(const QString& from, qint64 told)
{
    // What the terminal holds is its own word: the mark moves there, back
    // too, so that nothing a device confirmed under its id while it was away
    // is missed by it. A terminal that holds nothing known of the outbox
    // (null, or no position to read) gets all of it.
    const qint64 position = qMax<qint64>(told, 0);
    const auto entry = heard.constFind(from);
    if (entry == heard.constEnd() || !entry->confirms) {
        if (toldPositions.size() < MaxHeardDevices || toldPositions.contains(from))
            toldPositions.insert(from, position);
        return;
    }
    if (isConnect() && running)
        delivery.receiverAt(from, position);
}

void MqttSyncDBService::onConfirmation(const QString& from, const QJsonObject& payload)
{
    // Only the confirmation of a batch sent to the confirming terminal counts
    // (an earlier version's master confirms everything, naming nobody).
    if (payload.value(QLatin1String("to")).toString() != ids.senderId() || !LanIdentity::isValidSenderId(from))
        return;
    const QString messageId = payload.value(QLatin1String("message_uuid")).toString();
    const QString status = payload.value(QLatin1String("status")).toString();
    delivery.answered(from, messageId, status == QLatin1String("ok"), status == QLatin1String("refused"));
}

void MqttSyncDBService::receiveOwn(const QString& from, const QString& messageId, const QJsonObject& payload)
{
    const QJsonValue upTo = payload.value(QLatin1String("up_to"));
    const double value = upTo.toDouble(-1);
    const qint64 position = upTo.isDouble() && value >= 0 && value < 9.0e15 ? qint64(value) : -1;
    // Confirmed once written (a batch dropped unwritten, the transport going,
    // is not confirmed: it comes again).
    vl::then(receiver.receive(messageId, payload.value(QLatin1String("content")), from, position), this,
             [this, from, messageId](QFuture<SyncDataReceiver::Outcome> done) {
                 if (done.resultCount() == 0 || !isConnect())
                     return;
                 const SyncDataReceiver::Outcome outcome = done.result();
                 const QString status = outcome.ok ? QStringLiteral("ok")
                     : outcome.refused               ? QStringLiteral("refused")
                                                     : QStringLiteral("failed");
                 client.publish(LocalSyncMqttMessage::confirmTopic(baseTopic),
                                LocalSyncMqttMessage::confirmation(messageId, ids.senderId(), from, status), qos,
                                false);
             });
}

void MqttSyncDBService::onMessageSent(int id)
{
    const QString batchId = sentBatches.take(id);
    if (!batchId.isEmpty())
        delivery.answered(BrokerReceiver, batchId, true, false);
}

void MqttSyncDBService::messageReceived(QByteArray message, QString topic)
{
    // The same bound as a WebSocket message's: anything on the venue's network
    // may send, and a message above it is dropped unread.
    if (message.size() > timings.maxIncomingMessageBytes) {
        VL_LOG_WARNING("[MQTT] op=receive status=refused reason=\"message too large\" bytes=", message.size());
        return;
    }
    const QJsonObject payload = LocalSyncMqttMessage::read(message);
    const QString from = payload.value(QLatin1String("from")).toString();
    if (from == ids.senderId())
        return;
    if (topic == LocalSyncMqttMessage::confirmTopic(baseTopic)) {
        if (!LocalSyncMqttMessage::isPosition(payload))
            onConfirmation(from, payload);
        else if (payload.value(QLatin1String("to")).toString() == ids.senderId() && LanIdentity::isValidSenderId(from))
            onPosition(from, LocalSyncMqttMessage::upTo(payload));
        return;
    }
    if (topic == LocalSyncMqttMessage::heartbeatTopic(baseTopic)) {
        if (LanIdentity::isValidSenderId(from))
            onHeartbeat(from, payload);
        return;
    }
    if (topic != baseTopic)
        return;
    if (!LanIdentity::isValidSenderId(from)) {
        VL_LOG_WARNING("[MQTT] op=data status=refused reason=\"sender id of a wrong form\"");
        return;
    }
    QString messageId = payload.value(QLatin1String("message_uuid")).toString();
    if (messageId.size() > MaxMessageIdLength)
        messageId.clear();
    const QString to = payload.value(QLatin1String("to")).toString();
    if (!to.isEmpty() && to == ids.senderId() && !messageId.isEmpty()) {
        receiveOwn(from, messageId, payload);
        return;
    }
    if (isMaster && to.isEmpty())
        client.publish(LocalSyncMqttMessage::confirmTopic(baseTopic), LocalSyncMqttMessage::confirmation(messageId),
                       qos, false);
    if (messageId.isEmpty())
        messageId = QString::fromLatin1(QCryptographicHash::hash(message, QCryptographicHash::Md5).toHex());
    const QJsonValue content = payload.value(QLatin1String("content"));
    if (content.isObject() && content.toObject().isEmpty())
        return;
    receiver.receive(messageId, content, from);
}

void MqttSyncDBService::expireDevices()
{
    const qint64 limit = qint64(timings.heartbeatsBeforeOffline) * timings.heartbeatMs;
    QStringList gone;
    for (auto it = heard.constBegin(); it != heard.constEnd(); ++it) {
        if (it->since.elapsed() > limit)
            gone << it.key();
    }
    for (const QString& from : std::as_const(gone)) {
        const QString uuid = heard.value(from).device.uuid;
        heard.remove(from);
        delivery.receiverDown(from);
        emit deviceDisconnected(uuid);
    }
    if (!gone.isEmpty())
        updateBrokerDelivery();
}

void MqttSyncDBService::recalculateMaster()
{
    // The master is the terminal whose "terminal" section says so; heartbeats
    // elect nobody (any device may announce anything in them).
    const bool nowMaster = env->terminalConfig.value().is_master;
    if (nowMaster == isMaster)
        return;
    isMaster = nowMaster;
    VL_LOG_DEBUG("[MQTT] op=master_changed is_master=", isMaster ? "true" : "false");
    receiver.setMasterMode(isMaster);
    emit masterChanged(isMaster);
}
