#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <functional>
#include <optional>

// A waiter device on the local link, written as test code from the protocol:
// a WebSocket client of the host terminal that announces itself with the
// handshake of role "client", asks the host to run flows ("runFlow", the
// user the device signed in under "acting_user_id"), and collects the answers.
// The changes the host sends it ("sync") are acknowledged as a device does.
class TestWaiterClient
{
public:
    explicit TestWaiterClient(const QString& deviceUuid);

    // The sender id of the device: "wt-" and its uuid.
    QString id() const { return m_id; }

    // Opens ws://127.0.0.1:port and sends the handshake; false when the
    // connection did not come up.
    bool connectTo(quint16 port);
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // Sends a "runFlow" request and returns its request id. `userId` 0 names no user.
    QString runFlow(const QString& flow, QJsonObject args, int userId);
    // The response to a request, once it has come (a safety time-out only).
    std::optional<QJsonObject> response(const QString& requestId, int timeoutMs = 60000);
    // The answer as the device reads it: empty for "ok", {message, description}
    // for "error"; {"no answer"} when none came.
    static QStringList answerOf(const std::optional<QJsonObject>& response);
    // Every response to the request so far.
    QList<QJsonObject> responsesTo(const QString& requestId) const;

    // The "sync" requests the host sent, in order.
    const QList<QJsonObject>& syncRequests() const { return m_syncRequests; }
    // What the received "sync" requests carried: "table:uuid" per record, in order.
    QStringList receivedRecords() const;
    // Waits until a received "sync" request carries a record of `table` for
    // which `match` holds.
    template <class Match>
    bool waitForRecord(const QString& table, Match match, int timeoutMs = 60000);

private:
    void onText(const QString& text);
    bool hasRecord(const QString& table, const std::function<bool(const QJsonObject&)>& match) const;
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs);

    QString m_id;
    QWebSocket m_socket;
    QList<QJsonObject> m_responses;
    QList<QJsonObject> m_syncRequests;
};

template <class Match>
bool TestWaiterClient::waitForRecord(const QString& table, Match match, int timeoutMs)
{
    const std::function<bool(const QJsonObject&)> test = match;
    return pumpUntil([&] { return hasRecord(table, test); }, timeoutMs);
}
