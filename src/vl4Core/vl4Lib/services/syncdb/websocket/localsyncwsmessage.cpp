#include "services/syncdb/websocket/localsyncwsmessage.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace LocalSyncWsMessage {

std::optional<QJsonObject> parse(const QByteArray& utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> parse(const QString& text)
{
    return parse(text.toUtf8());
}

QString serialize(const QJsonObject& message)
{
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QString text(const QJsonObject& message, const QString& key)
{
    const QJsonValue value = message.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace LocalSyncWsMessage
