#include "services/syncdb/mqtt/localsyncmqttmessage.h"

#include <cmath>

#include <QJsonDocument>

namespace LocalSyncMqttMessage {

namespace {

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString textOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

QString baseTopic(const QString& domain, int pointId)
{
    return QStringLiteral("%1/point/%2").arg(domain).arg(pointId);
}

QString subscription(const QString& base)
{
    return base + QStringLiteral("/#");
}

QString heartbeatTopic(const QString& base)
{
    return base + QStringLiteral("/heartbeat");
}

QString confirmTopic(const QString& base)
{
    return base + QStringLiteral("/confirm");
}

QByteArray data(const QJsonObject& content, const QString& from, const QString& messageUuid)
{
    return compact({{QStringLiteral("content"), content},
                    {QStringLiteral("from"), from},
                    {QStringLiteral("message_uuid"), messageUuid}});
}

QByteArray data(const QJsonObject& content, const QString& from, const QString& messageUuid, const QString& to,
                qint64 upTo)
{
    QJsonObject message{{QStringLiteral("content"), content},
                        {QStringLiteral("from"), from},
                        {QStringLiteral("message_uuid"), messageUuid},
                        {QStringLiteral("to"), to}};
    if (upTo >= 0)
        message.insert(QStringLiteral("up_to"), upTo);
    return compact(message);
}

QByteArray heartbeat(const QString& from, const QString& uuid, const QString& name, int terminalUserId,
                     bool isMaster)
{
    return compact({{QStringLiteral("from"), from},
                    {QStringLiteral("type"), QStringLiteral("terminal")},
                    {QStringLiteral("uuid"), uuid},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("terminal_user_id"), terminalUserId},
                    {QStringLiteral("is_master"), isMaster},
                    {QStringLiteral("confirms"), true}});
}

QByteArray confirmation(const QString& messageUuid)
{
    return compact({{QStringLiteral("message_uuid"), messageUuid}});
}

QByteArray confirmation(const QString& messageUuid, const QString& from, const QString& to, const QString& status)
{
    return compact({{QStringLiteral("message_uuid"), messageUuid},
                    {QStringLiteral("from"), from},
                    {QStringLiteral("to"), to},
                    {QStringLiteral("status"), status}});
}

QByteArray position(const QString& from, const QString& to, qint64 upTo)
{
    return compact({{QStringLiteral("type"), QStringLiteral("position")},
                    {QStringLiteral("from"), from},
                    {QStringLiteral("to"), to},
                    {QStringLiteral("up_to"), upTo >= 0 ? QJsonValue(upTo) : QJsonValue(QJsonValue::Null)}});
}

bool isPosition(const QJsonObject& message)
{
    return message.value(QLatin1String("type")).toString() == QLatin1String("position");
}

qint64 upTo(const QJsonObject& message)
{
    const QJsonValue value = message.value(QLatin1String("up_to"));
    const double number = value.toDouble(-1);
    return value.isDouble() && number >= 0 && number < 9.0e15 && number == std::floor(number) ? qint64(number) : -1;
}

bool confirmsBatches(const QJsonObject& heartbeat)
{
    return heartbeat.value(QLatin1String("confirms")).toBool(false);
}

QJsonObject read(const QByteArray& payload)
{
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    return document.isObject() ? document.object() : QJsonObject();
}

LocalDevice readHeartbeat(const QJsonObject& heartbeat, qint64 now)
{
    LocalDevice device;
    device.name = textOf(heartbeat, "name");
    device.uuid = textOf(heartbeat, "uuid");
    device.type = textOf(heartbeat, "type");
    const QJsonValue master = heartbeat.value(QLatin1String("is_master"));
    device.isMaster = master.isBool() && master.toBool();
    const QJsonValue id = heartbeat.value(QLatin1String("terminal_user_id"));
    device.terminalUserId = id.isDouble() ? id.toInt(-1) : -1;
    device.lastHeartbeat = now;
    device.online = true;
    return device;
}

} // namespace LocalSyncMqttMessage
