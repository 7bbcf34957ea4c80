#pragma once

#include "services/syncdb/localdevice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The messages of the MQTT transport, each one compact UTF-8 JSON object, and
// their topics under the point's topic "<domain>/point/<point id>":
// - data, on the point's topic: {"content": {table: [records]}, "from": sender
//   id, "message_uuid": the batch id (a batch sent again keeps it)};
// - heartbeat, on ".../heartbeat": {"from", "type": "terminal", "uuid",
//   "name", "terminal_user_id", "is_master"};
// - confirmation, on ".../confirm": {"message_uuid"} of the data it confirms.
namespace LocalSyncMqttMessage {

QString baseTopic(const QString& domain, int pointId);
QString subscription(const QString& base);
QString heartbeatTopic(const QString& base);
QString confirmTopic(const QString& base);

QByteArray data(const QJsonObject& content, const QString& from, const QString& messageUuid);
QByteArray heartbeat(const QString& from, const QString& uuid, const QString& name, int terminalUserId,
                     bool isMaster);
QByteArray confirmation(const QString& messageUuid);

// The payload as an object; empty when it is not one.
QJsonObject read(const QByteArray& payload);
// The device of a heartbeat, heard at `now` (Unix seconds).
LocalDevice readHeartbeat(const QJsonObject& heartbeat, qint64 now);

} // namespace LocalSyncMqttMessage
