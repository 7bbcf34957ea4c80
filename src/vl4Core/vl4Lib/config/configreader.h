#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The reading rules shared by every configuration section: a stored value is
// taken only when it has the expected JSON type, otherwise the caller's
// default applies. Nothing here fails or throws.
class ConfigReader
{
public:
    explicit ConfigReader(const QJsonObject& stored) : m_stored(stored) {}

    // A JSON number that is integral and fits a signed 32-bit integer.
    int integer(const QString& key, int defaultValue) const;
    // JSON true or false.
    bool boolean(const QString& key, bool defaultValue) const;
    // A JSON string.
    QString text(const QString& key, const QString& defaultValue = QString()) const;
    // A JSON array; anything else gives an empty array.
    QJsonArray array(const QString& key) const;

    // A JSON string holding a base-10 integer that fits a signed 32-bit
    // integer; anything else gives 0.
    int integerText(const QString& key) const;
    // A JSON string holding a date in the form "yyyy-MM-dd": the Unix seconds
    // of 00:00 local time of that date; anything else gives 0.
    qint64 dateText(const QString& key) const;
    // A JSON string holding a JSON document that is an array; anything else
    // gives an empty array.
    QJsonArray arrayText(const QString& key) const;

    // The same rules for a single value.
    static int toInteger(const QJsonValue& value, int defaultValue);
    static bool toBoolean(const QJsonValue& value, bool defaultValue);
    static QString toText(const QJsonValue& value, const QString& defaultValue = QString());
    // An element of a stored array as an object; a non-object is an empty object.
    static QJsonObject toObject(const QJsonValue& value);

private:
    QJsonObject m_stored;
};
