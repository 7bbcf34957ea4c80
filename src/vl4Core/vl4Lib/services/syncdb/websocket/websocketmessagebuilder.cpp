/*
 * Puts together the JSON objects that the devices exchange, without sending or storing them.
 * Commands start from the private request(), which fills in type, id, sender and command, and then
 * add their own fields; responses, positions and handshakes are built on their own. Names and ids
 * are read from the environment at each call, so a message shows the settings of that moment. The
 * environment is held by plain pointer and must outlive the builder.
 */
#include "services/syncdb/websocket/websocketmessagebuilder.h"

#include "appcore/appenv.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/websocket/localsyncwsmessage.h"

#include <QJsonArray>
#include <QUuid>

using namespace LocalSyncWsMessage;

QString WebSocketMessageBuilder::senderId() const
{
    return LanIdentity::senderId(env->shortAppName.value(), env->uuid.value());
}

QString WebSocketMessageBuilder::newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject WebSocketMessageBuilder::request(const QString& cmd, const QString& requestId) const
{
    return {{TypeKey, Request}, {RequestIdKey, requestId}, {FromKey, senderId()}, {CmdKey, cmd}};
}

QJsonObject WebSocketMessageBuilder::heartbeatRequest() const
{
    return request(CmdHeartbeat, newRequestId());
}

QJsonObject WebSocketMessageBuilder::syncRequest(const QJsonObject& data) const
{
    return syncRequest(data, newRequestId());
}

QJsonObject WebSocketMessageBuilder::syncRequest(const QJsonObject& data, const QString& requestId) const
{
    QJsonObject message = request(CmdSync, requestId);
    message.insert(PayloadKey, QJsonObject{{DataKey, data}});
    return message;
}

QJsonObject WebSocketMessageBuilder::syncRequest(const QJsonObject& data, const QString& requestId, qint64 upTo) const
{
    QJsonObject message = syncRequest(data, requestId);
    // The second insert replaces the payload set by the shorter overload, which is why the data is
    // given again. Position 0 is valid and is sent; -1 leaves the field out.
    if (upTo >= 0)
        message.insert(PayloadKey, QJsonObject{{DataKey, data}, {UpToKey, upTo}});
    return message;
}

QJsonObject WebSocketMessageBuilder::position(const QString& to, qint64 upTo) const
{
    // A negative position is written as null rather than left out: 0 goes out as 0 and -1 as null,
    // which the other end reads as holding nothing.
    return {{TypeKey, Position},
            {FromKey, senderId()},
            {ToKey, to},
            {UpToKey, upTo >= 0 ? QJsonValue(upTo) : QJsonValue(QJsonValue::Null)}};
}

QJsonObject WebSocketMessageBuilder::initDbRequest(const QStringList& tables) const
{
    QJsonObject message = request(CmdInitDb, newRequestId());
    message.insert(PayloadKey, QJsonObject{{TablesKey, QJsonArray::fromStringList(tables)}});
    return message;
}

QJsonObject WebSocketMessageBuilder::runFlowRequest(const QString& flowName, const QJsonObject& args) const
{
    QJsonObject message = request(CmdRunFlow, newRequestId());
    // The name and the arguments stand at the top level of the message, not in a payload, and the
    // handler reads them there.
    message.insert(FlowNameKey, flowName);
    message.insert(ArgsKey, args);
    return message;
}

QJsonObject WebSocketMessageBuilder::response(const QString& cmd, const QString& to, const QString& requestId,
                                              const QJsonObject& payload, bool ok, const QString& errorDescription,
                                              const QString& errorMessage) const
{
    QJsonObject message{{TypeKey, Response}, {CmdKey, cmd},   {RequestIdKey, requestId},
                        {StatusKey, ok ? Ok : Error},        {ToKey, to}, {FromKey, senderId()}};
    // Error texts passed with ok are dropped, and a payload passed with an error is dropped too.
    // An error carries both text fields even when they are empty.
    if (ok) {
        if (!payload.isEmpty())
            message.insert(PayloadKey, payload);
    } else {
        message.insert(ErrorDescriptionKey, errorDescription);
        message.insert(ErrorMessageKey, errorMessage);
    }
    return message;
}

QJsonObject WebSocketMessageBuilder::errorResponse(const QString& cmd, const QString& to, const QString& requestId,
                                                   const QString& code, const QString& errorDescription,
                                                   const QString& errorMessage) const
{
    QJsonObject message = response(cmd, to, requestId, {}, false, errorDescription, errorMessage);
    message.insert(ErrorCodeKey, code);
    return message;
}

QJsonObject WebSocketMessageBuilder::peerHandshake(int terminalUserId, quint16 port) const
{
    // The position flag promises that a position message follows; the other end holds its
    // deliveries back until that message comes.
    return {{TypeKey, Handshake},
            {FromKey, senderId()},
            {RoleKey, RolePeer},
            {TerminalUserIdKey, terminalUserId},
            {ShortNameKey, env->shortAppName.value()},
            {LongNameKey, env->longAppName.value()},
            {TerminalNameKey, env->terminalConfig.value().terminalName},
            {VersionNameKey, env->versionName.value()},
            {VersionCodeKey, env->versionCode.value()},
            {PortKey, int(port)},
            {TellsPositionKey, true}};
}

QJsonObject WebSocketMessageBuilder::clientHandshake() const
{
    // A client gives no port, user id or position flag; the reader of the handshake takes them as
    // 0, -1 and false.
    return {{TypeKey, Handshake},
            {FromKey, senderId()},
            {RoleKey, RoleClient},
            {LongNameKey, env->longAppName.value()},
            {TerminalNameKey, env->terminalConfig.value().terminalName}};
}
