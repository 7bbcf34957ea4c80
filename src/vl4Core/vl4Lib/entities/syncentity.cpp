#include "entities/syncentity.h"

#include "entities/gadgetcodec.h"

QString SyncEntity::sqlTuple() const
{
    return GadgetCodec::sqlTuple(sqlValues(), QStringLiteral(", "));
}

QJsonValue SyncEntity::jsonValue(qint64 value)
{
    return value == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QJsonValue SyncEntity::jsonValue(const QString& value)
{
    return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QString SyncEntity::sqlValue(qint64 value)
{
    return value == 0 ? QStringLiteral("NULL") : QString::number(value);
}

QString SyncEntity::sqlValue(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("NULL") : GadgetCodec::quoted(value);
}

QVariant SyncEntity::bindValue(qint64 value)
{
    return value == 0 ? QVariant() : QVariant(qlonglong(value));
}

QVariant SyncEntity::bindValue(const QString& value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

QVariant SyncEntity::bindText(const QString& value)
{
    return GadgetCodec::nonNull(value);
}

QVariant SyncEntity::jsonField(const QJsonObject& json, const QString& key, int kind, bool* ok) const
{
    const auto found = json.constFind(key);
    const GadgetCodec::Kind fieldKind = GadgetCodec::Kind(kind);
    if (found == json.constEnd())
        return GadgetCodec::emptyValue(fieldKind);
    QVariant value;
    if (!GadgetCodec::convertJson(found.value(), fieldKind, &value)) {
        *ok = false;
        GadgetCodec::logUnconverted(tableName(), uuid, key, found.value());
    }
    return value;
}

QString SyncEntity::jsonText(const QJsonObject& json, const QString& key, bool* ok) const
{
    return jsonField(json, key, int(GadgetCodec::Kind::String), ok).toString();
}

qint64 SyncEntity::jsonInteger(const QJsonObject& json, const QString& key, bool* ok) const
{
    return jsonField(json, key, int(GadgetCodec::Kind::LongLong), ok).toLongLong();
}

int SyncEntity::jsonInt(const QJsonObject& json, const QString& key, bool* ok) const
{
    return jsonField(json, key, int(GadgetCodec::Kind::Int), ok).toInt();
}

bool SyncEntity::jsonFlag(const QJsonObject& json, const QString& key, bool* ok) const
{
    return jsonField(json, key, int(GadgetCodec::Kind::Bool), ok).toBool();
}
