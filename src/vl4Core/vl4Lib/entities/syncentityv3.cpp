#include "entities/syncentityv3.h"

#include "utils/logmessage.h"

GadgetBaseFields SyncEntityV3::baseFields() const
{
    auto* self = const_cast<SyncEntityV3*>(this);
    GadgetBaseFields base;
    base.uuid = &self->uuid;
    base.createdText = &self->created_at;
    base.updatedText = &self->updated_at;
    return base;
}

void SyncEntityV3::fromQuery(const QSqlQuery& query)
{
    codec().fromQuery(mutableGadget(), baseFields(), query);
}

void SyncEntityV3::fromQuery(const QSqlQuery& query, const GadgetCodec::RowLayout& layout)
{
    codec().fromQuery(mutableGadget(), baseFields(), query, layout);
}

void SyncEntityV3::fromQuery(const SqliteStatement& row, const GadgetCodec::RowLayout& layout)
{
    codec().fromQuery(mutableGadget(), baseFields(), row, layout);
}

bool SyncEntityV3::isValid() const
{
    return !uuid.isEmpty();
}

QStringList SyncEntityV3::columns() const
{
    return codec().columns();
}

QVariantList SyncEntityV3::sqlValues() const
{
    return codec().sqlValues(gadget(), baseFields());
}

QJsonObject SyncEntityV3::toJson() const
{
    return codec().toJson(gadget(), baseFields(), nullptr);
}

bool SyncEntityV3::fromJson(const QJsonObject& json)
{
    return codec().fromJson(mutableGadget(), baseFields(), json, tableName());
}

QJsonObject SyncEntityV3::changesToJson() const
{
    return codec().toJson(gadget(), baseFields(), &changeMask);
}

QByteArray SyncEntityV3::changesToCompactJson() const
{
    return codec().toCompactJson(gadget(), baseFields(), &changeMask);
}

void SyncEntityV3::markChanged(const char* name)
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

void SyncEntityV3::markChanged(const QString& name)
{
    markChanged(name.toLatin1().constData());
}

bool SyncEntityV3::isChanged(const char* name) const
{
    const int bit = codec().bitOf(name);
    return bit >= 0 && (changeMask & (quint64(1) << bit));
}

QString SyncEntityV3::sqlTuple() const
{
    return GadgetCodec::sqlTuple(sqlValues(), QStringLiteral(","));
}

bool SyncEntityV3::sameAs(const SyncEntityV3& other) const
{
    return codec().equalExceptUpdated(gadget(), baseFields(), other.gadget(), other.baseFields());
}
