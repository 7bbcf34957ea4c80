#include "services/syncdb/mqtt/mqttclient.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <mosquitto.h>

#include <functional>
#include <mutex>

// One connection: the library object and the flag that ends its thread. The
// callbacks reach the client through `owner`, which the client clears (under
// the mutex) before it goes.
struct MqttClient::Session
{
    mosquitto* mosq = nullptr;
    std::atomic<bool> stop{false};
    // Set once the connection is made, before the thread first looks at
    // `stop` to run the library's loop: only then can a message have been
    // taken (and acknowledged to the broker).
    std::atomic<bool> looping{false};
    std::mutex ownerMutex;
    MqttClient* owner = nullptr;

    ~Session()
    {
        if (mosq)
            mosquitto_destroy(mosq);
    }

    // Runs `function` with the client on the client's thread; dropped when
    // the client is gone by then.
    void post(std::function<void(MqttClient*)> function)
    {
        std::lock_guard<std::mutex> lock(ownerMutex);
        MqttClient* client = owner;
        if (!client)
            return;
        QMetaObject::invokeMethod(
            client, [client, function = std::move(function)] { function(client); }, Qt::QueuedConnection);
    }
};

namespace {

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

MqttClient::MqttClient(QObject* parent) : QObject(parent)
{
    initLibrary();
    qRegisterMetaType<MqttClient::ClientState>();
}

MqttClient::~MqttClient()
{
    if (m_session) {
        std::lock_guard<std::mutex> lock(m_session->ownerMutex);
        m_session->owner = nullptr;
        m_session->stop = true;
    }
    finishWorker();
}

QString MqttClient::stateName(ClientState state)
{
    switch (state) {
    case Connecting:
        return QStringLiteral("QMqttClient::Connecting");
    case Connected:
        return QStringLiteral("QMqttClient::Connected");
    default:
        return QStringLiteral("QMqttClient::Disconnected");
    }
}

void MqttClient::setState(ClientState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
    if (state == Connected)
        emit connected();
    else if (state == Disconnected)
        emit disconnected();
}

void MqttClient::finishWorker()
{
    if (!m_worker.joinable())
        return;
    // A thread told to stop while it still connects (a blocking connect to a
    // broker that does not answer lasts as long as the system lets it) has
    // taken no message: it is let go to end by itself, holding its session,
    // instead of being waited for on this thread. It never runs the loop once
    // it sees `stop`.
    if (m_session && m_session->stop && !m_session->looping) {
        m_worker.detach();
        return;
    }
    m_worker.join();
}

void MqttClient::onConnect(mosquitto*, void* obj, int rc)
{
    auto* session = static_cast<Session*>(obj);
    session->post([rc](MqttClient* owner) {
        if (rc == 0) {
            owner->setState(Connected);
        } else {
            owner->m_error = rc;
            emit owner->errorChanged(rc);
        }
    });
}

void MqttClient::onMessage(mosquitto*, void* obj, const mosquitto_message* message)
{
    auto* session = static_cast<Session*>(obj);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    const QString topic = QString::fromUtf8(message->topic);
    session->post([payload, topic](MqttClient* owner) { emit owner->messageReceived(payload, topic); });
}

void MqttClient::onPublish(mosquitto*, void* obj, int mid)
{
    auto* session = static_cast<Session*>(obj);
    session->post([mid](MqttClient* owner) { emit owner->messageSent(mid); });
}

void MqttClient::connectToHost()
{
    if (m_state != Disconnected)
        return;
    finishWorker();

    auto session = std::make_shared<Session>();
    session->owner = this;
    const QByteArray clientId = m_clientId.toUtf8();
    session->mosq = mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(),
                                  clientId.isEmpty() ? true : m_cleanSession, session.get());
    if (!session->mosq) {
        m_error = MOSQ_ERR_NOMEM;
        emit errorChanged(m_error);
        return;
    }
    mosquitto_threaded_set(session->mosq, true);
    mosquitto_int_option(session->mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(session->mosq, &MqttClient::onConnect);
    mosquitto_message_callback_set(session->mosq, &MqttClient::onMessage);
    mosquitto_publish_callback_set(session->mosq, &MqttClient::onPublish);
    if (!m_username.isEmpty()) {
        mosquitto_username_pw_set(session->mosq, m_username.toUtf8().constData(),
                                  m_password.isEmpty() ? nullptr : m_password.toUtf8().constData());
    }
    if (m_tls.enabled) {
        const QByteArray ca = m_tls.caFile.toLocal8Bit();
        const QByteArray caPath = m_tls.caPath.toLocal8Bit();
        const QByteArray cert = m_tls.certFile.toLocal8Bit();
        const QByteArray key = m_tls.keyFile.toLocal8Bit();
        const int rc = mosquitto_tls_set(session->mosq, ca.isEmpty() ? nullptr : ca.constData(),
                                         caPath.isEmpty() ? nullptr : caPath.constData(),
                                         cert.isEmpty() ? nullptr : cert.constData(),
                                         key.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            m_error = rc;
            emit errorChanged(rc);
            return;
        }
        mosquitto_tls_insecure_set(session->mosq, m_tls.insecure);
    }

    if (m_session) {
        std::lock_guard<std::mutex> lock(m_session->ownerMutex);
        m_session->owner = nullptr;
    }
    m_session = session;
    setState(Connecting);

    const QByteArray host = m_host.toUtf8();
    const int port = m_port;
    const int keepAlive = m_keepAlive;
    const QByteArray subscription = m_subscription.toUtf8();
    const int subscriptionQos = m_subscriptionQos;
    m_worker = std::thread([session, host, port, keepAlive, subscription, subscriptionQos] {
        int rc = mosquitto_connect(session->mosq, host.constData(), port, keepAlive);
        // Queued behind the connection request: the broker reads it before
        // anything else this connection sends, without waiting for CONNACK.
        if (rc == MOSQ_ERR_SUCCESS && !subscription.isEmpty())
            rc = mosquitto_subscribe(session->mosq, nullptr, subscription.constData(), subscriptionQos);
        if (rc == MOSQ_ERR_SUCCESS)
            session->looping = true;
        while (rc == MOSQ_ERR_SUCCESS && !session->stop)
            rc = mosquitto_loop(session->mosq, 50, 1);
        if (session->stop) {
            mosquitto_disconnect(session->mosq);
            mosquitto_loop(session->mosq, 10, 1);
        }
        session->post([session, rc](MqttClient* owner) {
            if (owner->m_session != session)
                return;
            if (rc != MOSQ_ERR_SUCCESS && !session->stop) {
                owner->m_error = rc;
                emit owner->errorChanged(rc);
            }
            owner->setState(Disconnected);
        });
    });
}

void MqttClient::disconnectFromHost()
{
    if (m_session)
        m_session->stop = true;
}

void MqttClient::finishReceiving()
{
    disconnectFromHost();
    finishWorker();
    // The thread's calls wait here in the order it made them: its messages,
    // then the state it ended in.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int MqttClient::publish(const QString& topic, const QByteArray& message, quint8 qos, bool retain)
{
    if (m_state != Connected || !m_session)
        return -1;
    int mid = 0;
    const int rc = mosquitto_publish(m_session->mosq, &mid, topic.toUtf8().constData(), int(message.size()),
                                     message.constData(), qos, retain);
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

bool MqttClient::subscribe(const QString& topicFilter, quint8 qos)
{
    if (m_state != Connected || !m_session)
        return false;
    return mosquitto_subscribe(m_session->mosq, nullptr, topicFilter.toUtf8().constData(), qos)
        == MOSQ_ERR_SUCCESS;
}
