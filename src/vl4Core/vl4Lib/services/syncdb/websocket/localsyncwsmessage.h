#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The messages of the local WebSocket protocol: one compact UTF-8 JSON object
// per text frame, of the type "handshake", "request" or "response". The keys
// and values the protocol uses, and how a received text is read.
namespace LocalSyncWsMessage {

inline const QString TypeKey = QStringLiteral("type");
inline const QString FromKey = QStringLiteral("from");
inline const QString ToKey = QStringLiteral("to");
inline const QString CmdKey = QStringLiteral("cmd");
inline const QString RequestIdKey = QStringLiteral("request_id");
inline const QString StatusKey = QStringLiteral("status");
inline const QString PayloadKey = QStringLiteral("payload");
inline const QString DataKey = QStringLiteral("data");
inline const QString TablesKey = QStringLiteral("tables");
inline const QString FlowNameKey = QStringLiteral("flow_name");
inline const QString ArgsKey = QStringLiteral("args");
inline const QString ErrorMessageKey = QStringLiteral("error_message");
inline const QString ErrorDescriptionKey = QStringLiteral("error_description");
// Beside the two error texts: "refused" (the request will never be taken, do
// not send it again) or "failed" (this device could not do it now).
inline const QString ErrorCodeKey = QStringLiteral("error_code");
inline const QString RoleKey = QStringLiteral("role");
inline const QString TerminalUserIdKey = QStringLiteral("terminal_user_id");
inline const QString ShortNameKey = QStringLiteral("short_name");
inline const QString LongNameKey = QStringLiteral("long_name");
inline const QString TerminalNameKey = QStringLiteral("terminal_name");
inline const QString VersionNameKey = QStringLiteral("version_name");
inline const QString VersionCodeKey = QStringLiteral("version_code");
// The port a peer's server listens on, announced in its handshake.
inline const QString PortKey = QStringLiteral("port");
// In a "sync" payload beside "data": once the batch is written, the receiver
// holds every row of the sender's outbox up to this id.
inline const QString UpToKey = QStringLiteral("up_to");
// In a peer's handshake: true when it tells its position after the handshakes.
inline const QString TellsPositionKey = QStringLiteral("tells_position");
// Sent by a peer once both handshakes are done: {"type": "position", "from",
// "to", "up_to": the id of the other's outbox up to which it holds every row,
// or null when it holds nothing known of it}.
inline const QString Position = QStringLiteral("position");

inline const QString Handshake = QStringLiteral("handshake");
inline const QString Request = QStringLiteral("request");
inline const QString Response = QStringLiteral("response");
inline const QString RolePeer = QStringLiteral("peer");
inline const QString RoleClient = QStringLiteral("client");
inline const QString Ok = QStringLiteral("ok");
inline const QString Error = QStringLiteral("error");
inline const QString Refused = QStringLiteral("refused");
inline const QString Failed = QStringLiteral("failed");

inline const QString CmdHeartbeat = QStringLiteral("heartbeat");
inline const QString CmdSync = QStringLiteral("sync");
inline const QString CmdInitDb = QStringLiteral("initDB");
inline const QString CmdRunFlow = QStringLiteral("runFlow");

// Request ids are UUIDs in text form; a longer one is not taken.
constexpr int MaxRequestIdLength = 64;

// The object of a received text; nothing when it is not a JSON object.
std::optional<QJsonObject> parse(const QString& text);
std::optional<QJsonObject> parse(const QByteArray& utf8);
// The object as the compact UTF-8 text of one frame.
QString serialize(const QJsonObject& message);
// A value as text; empty when it is absent or not a string.
QString text(const QJsonObject& message, const QString& key);

} // namespace LocalSyncWsMessage
