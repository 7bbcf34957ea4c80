#include "entities/sync.h"

#include "utils/jsonwriter.h"

#include <QJsonDocument>

Sync::~Sync() = default;

QJsonObject Sync::bodyObject() const
{
    if (bodyText.isEmpty() || !body.isEmpty())
        return body;
    return QJsonDocument::fromJson(bodyText).object();
}

QByteArray Sync::compactBody() const
{
    return bodyText.isEmpty() ? JsonWriter::compact(body) : bodyText;
}

static const int syncMetaType = qRegisterMetaType<Sync>();
static const int syncListMetaType = qRegisterMetaType<QList<Sync>>();
