#include "entities/syncentityv2.h"

#include "utils/logmessage.h"

GadgetBaseFields SyncEntityV2::baseFields() const
{
    auto* self = const_cast<SyncEntityV2*>(this);
    GadgetBaseFields base;
    base.uuid = &self->uuid;
    base.createdAt = &self->created_at;
    base.updatedAt = &self->updated_at;
    return base;
}

void SyncEntityV2::fromQuery(const QSqlQuery& query)
{
    codec().fromQuery(mutableGadget(), baseFields(), query);
}

void SyncEntityV2::fromQuery(const QSqlQuery& query, const GadgetCodec::RowLayout& layout)
{
    codec().fromQuery(mutableGadget(), baseFields(), query, layout);
}

void SyncEntityV2::fromQuery(const SqliteStatement& row, const GadgetCodec::RowLayout& layout)
{
    codec().fromQuery(mutableGadget(), baseFields(), row, layout);
}

bool SyncEntityV2::isValid() const
{
    return !uuid.isEmpty();
}

QStringList SyncEntityV2::columns() const
{
    return codec().columns();
}

QVariantList SyncEntityV2::sqlValues() const
{
    return codec().sqlValues(gadget(), baseFields());
}

QJsonObject SyncEntityV2::toJson() const
{
    return codec().toJson(gadget(), baseFields(), nullptr);
}

bool SyncEntityV2::fromJson(const QJsonObject& json)
{
    return codec().fromJson(mutableGadget(), baseFields(), json, tableName());
}

QJsonObject SyncEntityV2::changesToJson() const
{
    return codec().toJson(gadget(), baseFields(), &changeMask);
}

QByteArray SyncEntityV2::changesToCompactJson() const
{
    return codec().toCompactJson(gadget(), baseFields(), &changeMask);
}

void SyncEntityV2::markChanged(const char* name)
{
    const int bit = codec().bitOf(name);
    if (bit >= 0) {
        changeMask |= quint64(1) << bit;
        return;
    }
    const QLatin1String text(name);
    if (text == QLatin1String("uuid") || text == QLatin1String("created_at") || text == QLatin1String("updated_at"))
        return;
    VL_LOG_WARNING("[ENTITY] op=mark status=error table=", tableName(), " name=", QString(text),
                   " msg=no such property");
}

void SyncEntityV2::markChanged(const QString& name)
{
    markChanged(name.toLatin1().constData());
}

bool SyncEntityV2::isChanged(const char* name) const
{
    const int bit = codec().bitOf(name);
    return bit >= 0 && (changeMask & (quint64(1) << bit));
}

QString SyncEntityV2::sqlTuple() const
{
    return GadgetCodec::sqlTuple(sqlValues(), QStringLiteral(","));
}

bool SyncEntityV2::sameAs(const SyncEntityV2& other) const
{
    return codec().equalExceptUpdated(gadget(), baseFields(), other.gadget(), other.baseFields());
}
