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

QString SyncEntity::jsonText(const QJsonObject& json, const QString& key, bool* ok)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        *ok = false;
    return value.toString();
}

qint64 SyncEntity::jsonInteger(const QJsonObject& json, const QString& key, bool* ok)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return 0;
    const qint64 a = value.toInteger(0);
    if (!value.isDouble() || a != value.toInteger(1)) {
        *ok = false;
        return 0;
    }
    return a;
}

bool SyncEntity::jsonFlag(const QJsonObject& json, const QString& key, bool* ok)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    if (value.isBool())
        return value.toBool();
    const qint64 a = value.toInteger(0);
    if (value.isDouble() && a == value.toInteger(1) && (a == 0 || a == 1))
        return a == 1;
    *ok = false;
    return false;
}
