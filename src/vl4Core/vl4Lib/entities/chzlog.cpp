#include "entities/chzlog.h"

#include <QSqlQuery>
#include <QSqlRecord>

ChzLog::~ChzLog() = default;

void ChzLog::fromQuery(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    const auto text = [&](const char* name) {
        const int index = record.indexOf(QLatin1String(name));
        return index < 0 ? QString() : query.value(index).toString();
    };
    req_id = text("req_id");
    req_timestamp = text("req_timestamp");
    code = text("code");
    inst = text("inst");
    version = text("version");
    const int index = record.indexOf(QLatin1String("is_sync"));
    is_sync = index >= 0 && query.value(index).toBool();
}

QStringList ChzLog::columns() const
{
    return {QStringLiteral("req_id"), QStringLiteral("req_timestamp"), QStringLiteral("code"),
            QStringLiteral("inst"), QStringLiteral("version"), QStringLiteral("is_sync")};
}

QVariantList ChzLog::sqlValues() const
{
    return {bindText(req_id), bindText(req_timestamp), bindText(code), bindValue(inst), bindValue(version),
            is_sync ? 1 : 0};
}

QJsonObject ChzLog::toJson() const
{
    return {{QStringLiteral("req_id"), bindText(req_id).toString()},
            {QStringLiteral("req_timestamp"), bindText(req_timestamp).toString()},
            {QStringLiteral("code"), bindText(code).toString()},
            {QStringLiteral("inst"), bindText(inst).toString()},
            {QStringLiteral("version"), bindText(version).toString()},
            {QStringLiteral("is_sync"), is_sync}};
}

bool ChzLog::fromJson(const QJsonObject& json)
{
    bool ok = true;
    ChzLog read;
    read.req_id = jsonText(json, QStringLiteral("req_id"), &ok);
    read.req_timestamp = jsonText(json, QStringLiteral("req_timestamp"), &ok);
    read.code = jsonText(json, QStringLiteral("code"), &ok);
    read.inst = jsonText(json, QStringLiteral("inst"), &ok);
    read.version = jsonText(json, QStringLiteral("version"), &ok);
    read.is_sync = jsonFlag(json, QStringLiteral("is_sync"), &ok);
    read.uuid = uuid;
    *this = read;
    return ok;
}

static const int chzLogMetaType = qRegisterMetaType<ChzLog>();
