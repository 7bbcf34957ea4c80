#pragma once

#include <QJsonObject>
#include <QString>

class AppEnv;

// Builds the messages of the local WebSocket protocol (LocalSyncWsMessage).
// The sender id ("<short name>-<LAN id>", LanIdentity) is made from the
// environment each time a message is built. Every request gets a new random request id.
class WebSocketMessageBuilder
{
public:
    explicit WebSocketMessageBuilder(AppEnv* env) : env(env) {}

    QString senderId() const;
    static QString newRequestId();

    QJsonObject heartbeatRequest() const;
    QJsonObject syncRequest(const QJsonObject& data) const;
    // The same request under a given id (a batch sent again keeps its id).
    QJsonObject syncRequest(const QJsonObject& data, const QString& requestId) const;
    // The same with the position the receiver holds once it has written it
    // (LocalSyncWsMessage::UpToKey; none when negative).
    QJsonObject syncRequest(const QJsonObject& data, const QString& requestId, qint64 upTo) const;
    // A peer's word of what it holds of `to`'s outbox (LocalSyncWsMessage::Position).
    QJsonObject position(const QString& to, qint64 upTo) const;
    QJsonObject initDbRequest(const QStringList& tables) const;
    QJsonObject runFlowRequest(const QString& flowName, const QJsonObject& args) const;
    QJsonObject response(const QString& cmd, const QString& to, const QString& requestId, const QJsonObject& payload,
                         bool ok, const QString& errorDescription, const QString& errorMessage) const;
    // An "error" response with its error code (LocalSyncWsMessage::Refused or ::Failed).
    QJsonObject errorResponse(const QString& cmd, const QString& to, const QString& requestId, const QString& code,
                              const QString& errorDescription, const QString& errorMessage) const;

    // The first message of a terminal on a peer connection.
    QJsonObject peerHandshake(int terminalUserId, quint16 port) const;
    // The first message of a client (waiter link) on its connection.
    QJsonObject clientHandshake() const;

private:
    QJsonObject request(const QString& cmd, const QString& requestId) const;

    AppEnv* env;
};
