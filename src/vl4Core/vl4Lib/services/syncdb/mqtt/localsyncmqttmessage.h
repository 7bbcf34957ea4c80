#pragma once

#include "services/syncdb/localdevice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The messages of the MQTT transport, each one compact UTF-8 JSON object, and
// their topics under the point's topic "<domain>/point/<point id>":
// - data, on the point's topic: {"content": {table: [records]}, "from": sender
//   id, "message_uuid": the batch id (a batch sent again keeps it)}; a batch
//   for one terminal also has "to" (its sender id) and "up_to" (once it is
//   written, the receiver holds every row of the sender's outbox up to that
//   id); every terminal takes the data, only the one named confirms it;
// - heartbeat, on ".../heartbeat": {"from", "type": "terminal", "uuid",
//   "name", "terminal_user_id", "is_master", "confirms": true when the
//   terminal confirms the batches sent to it};
// - confirmation, on ".../confirm": {"message_uuid"} of the data it confirms;
//   the confirmation of a batch for one terminal, sent once it is written,
//   also has "from" (the confirming terminal), "to" (the batch's sender) and
//   "status" ("ok", "failed": send it again later, "refused": never);
// - position, on ".../confirm" too: {"type": "position", "from", "to",
//   "up_to"}: the terminal "from" holds every row of the outbox of "to" up to
//   that id, or nothing known of it (null). A terminal tells it when it
//   connects and when it hears another terminal anew; that one then sends
//   from there (from the start of its outbox on null), whatever a device that
//   claimed the teller's id while it was away confirmed.
namespace LocalSyncMqttMessage {

QString baseTopic(const QString& domain, int pointId);
QString subscription(const QString& base);
QString heartbeatTopic(const QString& base);
QString confirmTopic(const QString& base);

QByteArray data(const QJsonObject& content, const QString& from, const QString& messageUuid);
QByteArray data(const QJsonObject& content, const QString& from, const QString& messageUuid, const QString& to,
                qint64 upTo);
QByteArray heartbeat(const QString& from, const QString& uuid, const QString& name, int terminalUserId,
                     bool isMaster);
QByteArray confirmation(const QString& messageUuid);
QByteArray confirmation(const QString& messageUuid, const QString& from, const QString& to, const QString& status);
// `upTo` negative: the terminal holds nothing known of the outbox ("up_to" null).
QByteArray position(const QString& from, const QString& to, qint64 upTo);
// Whether a message on the confirmation topic is a position.
bool isPosition(const QJsonObject& message);
// The "up_to" of a message, when it is a whole number of a row id; -1 otherwise.
qint64 upTo(const QJsonObject& message);

// The payload as an object; empty when it is not one.
QJsonObject read(const QByteArray& payload);
// The device of a heartbeat, heard at `now` (Unix seconds).
LocalDevice readHeartbeat(const QJsonObject& heartbeat, qint64 now);
// Whether the terminal of a heartbeat confirms the batches sent to it.
bool confirmsBatches(const QJsonObject& heartbeat);

} // namespace LocalSyncMqttMessage
