#include "entities/tap.h"

#include <QSqlQuery>
#include <QSqlRecord>


Tap::~Tap() = default;

void Tap::fromQuery(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    const auto value = [&](const char* name) {
        const int index = record.indexOf(QLatin1String(name));
        return index < 0 ? QVariant() : query.value(index);
    };
    id = value("id").toString();
    name = value("name").toString();
    created_by = value("created_by").toInt();
    created_at = value("created_at").toLongLong();
    updated_at = value("updated_at").toLongLong();
    deleted_at = value("deleted_at").toLongLong();
}

QStringList Tap::columns() const
{
    return {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("created_by"),
            QStringLiteral("created_at"), QStringLiteral("updated_at"), QStringLiteral("deleted_at")};
}

QVariantList Tap::sqlValues() const
{
    return {bindValue(id), bindText(name), created_by, qlonglong(created_at), qlonglong(updated_at),
            bindValue(deleted_at)};
}

QJsonObject Tap::toJson() const
{
    return {{QStringLiteral("id"), jsonValue(id)},
            {QStringLiteral("name"), bindText(name).toString()},
            {QStringLiteral("created_by"), created_by},
            {QStringLiteral("created_at"), created_at},
            {QStringLiteral("updated_at"), updated_at},
            {QStringLiteral("deleted_at"), jsonValue(deleted_at)}};
}

bool Tap::fromJson(const QJsonObject& json)
{
    bool ok = true;
    Tap read;
    read.id = jsonText(json, QStringLiteral("id"), &ok);
    read.name = jsonText(json, QStringLiteral("name"), &ok);
    read.created_by = jsonInt(json, QStringLiteral("created_by"), &ok);
    read.created_at = jsonInteger(json, QStringLiteral("created_at"), &ok);
    read.updated_at = jsonInteger(json, QStringLiteral("updated_at"), &ok);
    read.deleted_at = jsonInteger(json, QStringLiteral("deleted_at"), &ok);
    read.uuid = uuid;
    *this = read;
    return ok;
}

static const int tapMetaType = qRegisterMetaType<Tap>();
