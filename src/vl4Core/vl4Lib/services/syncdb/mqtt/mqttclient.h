#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// TLS of a broker connection; off unless enabled. Verification of the broker's
// certificate stays on unless `insecure` is chosen explicitly.
struct MqttTlsOptions
{
    bool enabled = false;
    QString caFile;
    QString caPath;
    QString certFile;
    QString keyFile;
    bool insecure = false;
};

// An MQTT client in the shape of Qt's QMqttClient (the states, the setters,
// connectToHost/disconnectFromHost, publish, subscribe and the signals of the
// same names), on libmosquitto. The broker's traffic runs on a thread of the
// client's own; every signal is emitted on the thread that owns the object.
// The password is handed to the library only and never logged.
class MqttClient : public QObject
{
    Q_OBJECT
public:
    enum ClientState { Disconnected = 0, Connecting, Connected };
    Q_ENUM(ClientState)

    explicit MqttClient(QObject* parent = nullptr);
    ~MqttClient() override;

    void setHostname(const QString& hostname) { m_host = hostname; }
    QString hostname() const { return m_host; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setUsername(const QString& username) { m_username = username; }
    QString username() const { return m_username; }
    void setPassword(const QString& password) { m_password = password; }
    // Empty: the library makes one. A fixed id with a kept session lets the
    // broker hold messages of QoS 1 while the client is away.
    void setClientId(const QString& clientId) { m_clientId = clientId; }
    QString clientId() const { return m_clientId; }
    void setCleanSession(bool clean) { m_cleanSession = clean; }
    void setKeepAlive(int seconds) { m_keepAlive = seconds; }
    void setTls(const MqttTlsOptions& tls) { m_tls = tls; }
    // A subscription made with every connection: it is sent right behind the
    // connection request, before the broker's answer, so that the broker has
    // it in place from the moment it takes the connection and nothing
    // published meanwhile is missed. Empty: none.
    void setSubscription(const QString& topicFilter, quint8 qos)
    {
        m_subscription = topicFilter;
        m_subscriptionQos = qos;
    }

    ClientState state() const { return m_state; }
    // The library's code of the last failure (0: none).
    int error() const { return m_error; }

    // Starts connecting; does nothing unless disconnected.
    void connectToHost();
    void disconnectFromHost();
    // Disconnects and waits for the connection's thread to end (at most one
    // turn of its loop and the goodbye to the broker; a thread still
    // connecting, which has taken nothing, is not waited for); every message
    // the library took (and acknowledged to the broker) meanwhile has been
    // emitted by messageReceived when it returns.
    void finishReceiving();
    // Queues a message; its id (reported by messageSent once the broker has
    // taken a QoS 1 message), or -1 when it cannot be sent now.
    int publish(const QString& topic, const QByteArray& message, quint8 qos = 0, bool retain = false);
    // Subscribes; false when it cannot be sent now.
    bool subscribe(const QString& topicFilter, quint8 qos = 0);

    static QString stateName(ClientState state);

signals:
    void stateChanged(MqttClient::ClientState state);
    void connected();
    void disconnected();
    void messageReceived(QByteArray message, QString topic);
    void messageSent(int id);
    void errorChanged(int error);

private:
    struct Session;

    void setState(ClientState state);
    void finishWorker();
    static void onConnect(mosquitto* mosq, void* obj, int rc);
    static void onMessage(mosquitto* mosq, void* obj, const mosquitto_message* message);
    static void onPublish(mosquitto* mosq, void* obj, int mid);

    QString m_host;
    quint16 m_port = 1883;
    QString m_username;
    QString m_password;
    QString m_clientId;
    bool m_cleanSession = true;
    int m_keepAlive = 60;
    MqttTlsOptions m_tls;
    QString m_subscription;
    quint8 m_subscriptionQos = 0;
    ClientState m_state = Disconnected;
    int m_error = 0;

    std::shared_ptr<Session> m_session;
    std::thread m_worker;
};
