#include "entities/syncgadget.h"

#include "utils/logmessage.h"

void SyncGadget::fromQuery(const QSqlQuery& query)
{
    codec().fromQuery(mutableGadget(), baseFields(), query);
}

void SyncGadget::fromQuery(const QSqlQuery& query, const GadgetCodec::RowLayout& layout)
{
    codec().fromQuery(mutableGadget(), baseFields(), query, layout);
}

void SyncGadget::fromQuery(const SqliteStatement& row, const GadgetCodec::RowLayout& layout)
{
    codec().fromQuery(mutableGadget(), baseFields(), row, layout);
}

bool SyncGadget::isValid() const
{
    return !uuid.isEmpty();
}

QStringList SyncGadget::columns() const
{
    return codec().columns();
}

QVariantList SyncGadget::sqlValues() const
{
    return codec().sqlValues(gadget(), baseFields());
}

QJsonObject SyncGadget::toJson() const
{
    return codec().toJson(gadget(), baseFields(), nullptr);
}

bool SyncGadget::fromJson(const QJsonObject& json)
{
    return codec().fromJson(mutableGadget(), baseFields(), json, tableName());
}

QJsonObject SyncGadget::changesToJson() const
{
    return codec().toJson(gadget(), baseFields(), &changeMask);
}

QByteArray SyncGadget::changesToCompactJson() const
{
    return codec().toCompactJson(gadget(), baseFields(), &changeMask);
}

void SyncGadget::markChanged(const char* name)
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

void SyncGadget::markChanged(const QString& name)
{
    markChanged(name.toLatin1().constData());
}

bool SyncGadget::isChanged(const char* name) const
{
    const int bit = codec().bitOf(name);
    return bit >= 0 && (changeMask & (quint64(1) << bit));
}

QString SyncGadget::sqlTuple() const
{
    return GadgetCodec::sqlTuple(sqlValues(), QStringLiteral(","));
}

bool SyncGadget::sameAs(const SyncGadget& other) const
{
    return codec().equalExceptUpdated(gadget(), baseFields(), other.gadget(), other.baseFields());
}
