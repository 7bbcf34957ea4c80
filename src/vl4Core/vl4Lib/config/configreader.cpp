#include "config/configreader.h"

#include "utils/jsonnumbers.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTime>

#include <cmath>
#include <limits>

int ConfigReader::toInteger(const QJsonValue& value, int defaultValue)
{
    return JsonNumbers::int32Of(value, defaultValue);
}

bool ConfigReader::toBoolean(const QJsonValue& value, bool defaultValue)
{
    return value.isBool() ? value.toBool() : defaultValue;
}

QString ConfigReader::toText(const QJsonValue& value, const QString& defaultValue)
{
    return value.isString() ? value.toString() : defaultValue;
}

QJsonObject ConfigReader::toObject(const QJsonValue& value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

int ConfigReader::integer(const QString& key, int defaultValue) const
{
    return toInteger(m_stored.value(key), defaultValue);
}

bool ConfigReader::boolean(const QString& key, bool defaultValue) const
{
    return toBoolean(m_stored.value(key), defaultValue);
}

QString ConfigReader::text(const QString& key, const QString& defaultValue) const
{
    return toText(m_stored.value(key), defaultValue);
}

QJsonArray ConfigReader::array(const QString& key) const
{
    const QJsonValue value = m_stored.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

int ConfigReader::integerText(const QString& key) const
{
    bool ok = false;
    const int number = text(key).toInt(&ok, 10);
    return ok ? number : 0;
}

qint64 ConfigReader::dateText(const QString& key) const
{
    const QDate date = QDate::fromString(text(key), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return 0;
    // The first moment of the day: where the clocks skip midnight (a change
    // to summer time at 00:00) the day starts at 01:00, and the date stays.
    const QDateTime midnight = date.startOfDay();
    return midnight.isValid() ? midnight.toSecsSinceEpoch() : 0;
}

QJsonArray ConfigReader::arrayText(const QString& key) const
{
    const QJsonDocument document = QJsonDocument::fromJson(text(key).toUtf8());
    return document.isArray() ? document.array() : QJsonArray();
}
