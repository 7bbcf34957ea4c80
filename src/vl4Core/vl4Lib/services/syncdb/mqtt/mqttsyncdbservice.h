#pragma once

#include "entities/sync.h"
#include "services/syncdb/ilocalsyncdbservice.h"
#include "services/syncdb/localsynctimings.h"
#include "services/syncdb/mqtt/mqttclient.h"
#include "services/syncdb/peerdelivery.h"
#include "services/syncdb/syncdatareceiver.h"
#include "services/syncdb/websocket/websocketmessagebuilder.h"
#include "utils/pendingworkdrain.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <memory>

class AppEnv;
class LogicService;

// The MQTT transport of the local sync: every terminal of the venue connects to
// the broker of "mqtt-config" (login and password from the section, never
// logged) and shares the topics of its point under its cloud domain:
// subscription "<domain>/point/<point id>/#" with QoS 1; data messages on the
// point's topic, heartbeats every heartbeat interval on ".../heartbeat", the
// master's confirmations on ".../confirm"; QoS 1, no retain.
//
// Nothing is dropped: the outbox rows of the synchronised tables go through
// PeerDelivery to every terminal heard on the point (its heartbeat), each
// with a mark of its own (receiver = its sender id): a batch for a terminal
// names it ("to") and counts as delivered only once that terminal confirms
// it, after it has written it. The broker's acknowledgement counts for
// nothing: a broker that stops (or restarts without its store) before it
// passed a batch on loses it, and a batch not confirmed goes again under the
// same message id, when the connection is back, when the terminal is heard
// again, and after the resend interval. Every terminal takes the data it
// hears (also that for another one); a batch taken twice changes nothing.
// A terminal whose heartbeat does not say that it confirms (an earlier
// version) is served as before, through the receiver "broker": its batches
// count as sent once the broker has acknowledged them. The session is kept
// at the broker (client id = sender id, no clean session), so the broker
// holds the messages of a terminal that is away. Received data goes through
// SyncDataReceiver: a message id seen before and a record already held are
// not applied again. The broker counts a message as delivered once it has
// come, so a stopped transport goes only when what it received is written
// (retire()).
//
// Master: the terminal whose "terminal" section says "is_master"; it alone
// confirms data sent to nobody in particular (by an earlier version) and
// hands received records to the cloud sync. Heartbeats
// only feed the device list (each device shown as its own heartbeat says).
//
// The subscription goes to the broker right behind the connection request
// (MqttClient::setSubscription), so nothing published between the broker's
// CONNACK and its SUBACK is missed.
class MqttSyncDBService : public ILocalSyncDbService
{
    Q_OBJECT
public:
    static inline const QString BrokerReceiver = QStringLiteral("broker");

    MqttSyncDBService(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~MqttSyncDBService() override;

    void setTimings(const LocalSyncTimings& timings);
    bool isConnect() override;
    // Goes once the messages it received are written (at most 10 s).
    void retire() override;
    bool master() const { return isMaster; }
    QString topic() const { return baseTopic; }
    MqttClient& mqttClient() { return client; }
    SyncDataReceiver& dataReceiver() { return receiver; }
    PeerDelivery& outbox() { return delivery; }

signals:
    void generalShiftOpen();
    void generealShiftClose();

public slots:
    void run() override;
    void stop() override;
    // Sends what the outbox holds now, without waiting for the debounce.
    void manualPublish(QList<Sync> syncList);

private slots:
    void publish(QList<Sync> syncs);
    void debouncePublish();
    void messageReceived(QByteArray message, QString topic);
    void tryConnectMqtt();
    void mqttStateChanged();
    void heartbeatTimeout();
    void restart();
    void onMessageSent(int id);

private:
    // Devices heard at once; heartbeats of further senders are passed over.
    static constexpr int MaxHeardDevices = 256;
    // A longer message id is not taken (the message is known by its content).
    static constexpr int MaxMessageIdLength = 64;
    // How long a retired transport waits for the received messages to be written.
    static constexpr int FinishReceivedMs = 10000;

    struct Heard
    {
        LocalDevice device;
        QElapsedTimer since;
        bool confirms = false; // gets batches of its own (receiver = its sender id)
    };

    bool sendBatch(const QString& to, const QString& batchId, const QJsonObject& data);
    void onConfirmation(const QString& from, const QJsonObject& payload);
    void onHeartbeat(const QString& from, const QJsonObject& payload);
    // Tells the terminal which rows of its outbox this one holds.
    void tellPosition(const QString& to);
    // The terminal `from` holds the rows of this one's outbox up to `told`
    // (negative: nothing known of it).
    void onPosition(const QString& from, qint64 told);
    // Takes a batch sent to this terminal and confirms it once written.
    void receiveOwn(const QString& from, const QString& messageId, const QJsonObject& payload);
    // The receiver "broker" is served while a terminal that does not confirm is heard.
    void updateBrokerDelivery();
    void recalculateMaster();
    void expireDevices();
    int reconnectInterval() const;

    AppEnv* env;
    LocalSyncTimings timings;
    WebSocketMessageBuilder ids;
    MqttClient client;
    QString baseTopic;
    quint8 qos = 1;
    QTimer reconnectTimer;
    QTimer heartbeatTimer;
    QTimer debounceTimer;
    QList<Sync> pendingRows; // announced outbox rows waiting for the debounce
    SyncDataReceiver receiver;
    // Held from retire() until what was received is written (or given up).
    std::unique_ptr<vl::PendingWorkDrain::Hold> retiring;
    PeerDelivery delivery;
    QHash<int, QString> sentBatches; // message id -> batch id, until the broker acknowledges
    QHash<QString, Heard> heard;     // by sender id
    // Positions told by terminals not heard yet (at most MaxHeardDevices).
    QHash<QString, qint64> toldPositions;
    bool brokerUp = false;
    bool isMaster = false;
    bool running = false;
};
