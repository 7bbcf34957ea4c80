/*
 * Plays the device side of the waiter protocol over a real WebSocket. Incoming text ends up in
 * onText(), which files responses and "sync" requests in two growing lists and acknowledges the
 * latter. The waiting methods pump until one of these lists, or the state of the socket, satisfies
 * a condition. connectTo() has to succeed before a flow is sent, and the id returned by runFlow()
 * is the key to its answer.
 */
#include "testwaiterclient.h"

#include "localsynctestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

namespace {

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

TestWaiterClient::TestWaiterClient(const QString& deviceUuid) : m_id(QStringLiteral("wt-") + deviceUuid)
{
    // The socket is also the context object, so the connection ends with it. The lambda holds
    // this, which ties it to the client's address.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                     [this](const QString& text) { onText(text); });
}

bool TestWaiterClient::pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return localsynctest::waitFor(condition, timeoutMs);
}

bool TestWaiterClient::connectTo(quint16 port)
{
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    // The handshake must wait for the connection, since a message sent on an unconnected socket is
    // not delivered. A true result means that the handshake was sent, not that the host accepted
    // it.
    if (!pumpUntil([this] { return connected(); }, 30000))
        return false;
    m_socket.sendTextMessage(compact({{"type", "handshake"},
                                      {"from", m_id},
                                      {"role", "client"},
                                      {"long_name", "waiter"},
                                      {"terminal_name", "Зал 1"}}));
    return true;
}

QString TestWaiterClient::runFlow(const QString& flow, QJsonObject args, int userId)
{
    // For user 0 the key is left out entirely, not sent as 0. The arguments are a copy, so the
    // caller's object does not change.
    if (userId != 0)
        args.insert(QStringLiteral("acting_user_id"), userId);
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_socket.sendTextMessage(compact({{"type", "request"},
                                      {"request_id", requestId},
                                      {"from", m_id},
                                      {"cmd", "runFlow"},
                                      {"flow_name", flow},
                                      {"args", args}}));
    return requestId;
}

QList<QJsonObject> TestWaiterClient::responsesTo(const QString& requestId) const
{
    // Collects in order of arrival and does not stop at the first match, so a request answered
    // twice shows up as two entries.
    QList<QJsonObject> found;
    for (const QJsonObject& response : m_responses) {
        if (response.value("request_id").toString() == requestId)
            found << response;
    }
    return found;
}

std::optional<QJsonObject> TestWaiterClient::response(const QString& requestId, int timeoutMs)
{
    // Responses stay in the list, so one that came in before this call is found as well.
    if (!pumpUntil([&] { return !responsesTo(requestId).isEmpty(); }, timeoutMs))
        return std::nullopt;
    return responsesTo(requestId).first();
}

QStringList TestWaiterClient::answerOf(const std::optional<QJsonObject>& response)
{
    if (!response)
        return {QStringLiteral("no answer")};
    // Any status other than "ok" counts as an error. Absent texts become empty strings, so even a
    // bare error gives two elements and stays distinct from the empty list of success.
    if (response->value("status").toString() == QLatin1String("ok"))
        return {};
    return {response->value("error_message").toString(), response->value("error_description").toString()};
}

void TestWaiterClient::onText(const QString& text)
{
    // Text that is not a JSON object gives an empty object, whose type matches neither branch, so
    // it is dropped.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value("type").toString();
    if (type == QLatin1String("response")) {
        m_responses << message;
    } else if (type == QLatin1String("request") && message.value("cmd").toString() == QLatin1String("sync")) {
        m_syncRequests << message;
        // Stored: the device acknowledges the batch.
        m_socket.sendTextMessage(compact({{"type", "response"},
                                          {"cmd", "sync"},
                                          {"request_id", message.value("request_id")},
                                          {"status", "ok"},
                                          {"to", message.value("from")},
                                          {"from", m_id}}));
    }
}

bool TestWaiterClient::hasRecord(const QString& table, const std::function<bool(const QJsonObject&)>& match) const
{
    for (const QJsonObject& request : m_syncRequests) {
        // A missing level of the path gives an empty object or array, so a request without this
        // table is passed over.
        const QJsonArray records = request.value("payload").toObject().value("data").toObject().value(table).toArray();
        for (const QJsonValue& record : records) {
            if (match(record.toObject()))
                return true;
        }
    }
    return false;
}

QStringList TestWaiterClient::receivedRecords() const
{
    QStringList list;
    for (const QJsonObject& request : m_syncRequests) {
        const QJsonObject data = request.value("payload").toObject().value("data").toObject();
        // QJsonObject iterates by sorted key, so within one request "order" records come before
        // "receipt" records, whatever order the host wrote them in. Requests themselves keep their
        // order of arrival.
        for (auto it = data.begin(); it != data.end(); ++it) {
            for (const QJsonValue& record : it.value().toArray())
                list << it.key() + QLatin1Char(':') + record.toObject().value("uuid").toString();
        }
    }
    return list;
}
