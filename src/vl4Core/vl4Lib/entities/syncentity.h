#pragma once

#include "entities/baseentity.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Base of the records that write their SQL and JSON forms by hand (ChzLog,
// Tap and the device rows of the register and printer factories).
class SyncEntity : public BaseEntity
{
public:
    QString uuid;

    // Column names, in the order in which sqlValues() gives the values.
    virtual QStringList columns() const = 0;
    // The values to bind, in the order of columns(); NULL is a null QVariant.
    virtual QVariantList sqlValues() const = 0;
    virtual QJsonObject toJson() const = 0;
    // Sets the record from the object, value by value: a value that does not
    // convert takes its field's empty value (logged) and gives false.
    virtual bool fromJson(const QJsonObject& json) = 0;

    // The SQL literals of sqlValues() joined by ", ", for logs and tests; never executed.
    QString sqlTuple() const;

    // JSON null for 0, else the number.
    static QJsonValue jsonValue(qint64 value);
    // JSON null for an empty text, else the text.
    static QJsonValue jsonValue(const QString& value);
    // SQL literal text (logs and tests): "NULL" for 0, else the decimal digits.
    static QString sqlValue(qint64 value);
    // SQL literal text (logs and tests): "NULL" for an empty text, else the
    // text in single quotes with inner quotes doubled.
    static QString sqlValue(const QString& value);
    // The value to bind under the same rules: a null QVariant for 0 / an empty text.
    static QVariant bindValue(qint64 value);
    static QVariant bindValue(const QString& value);
    // A text bound as '' (never NULL) when empty.
    static QVariant bindText(const QString& value);

protected:
    SyncEntity() = default;
    SyncEntity(const SyncEntity&) = default;
    SyncEntity& operator=(const SyncEntity&) = default;

    // Reading helpers for hand-written fromJson, value by value as the gadget
    // records read (GadgetCodec::convertJson): an absent key or null gives the
    // empty value; a value that does not convert gives it too, with one warning
    // line (table, uuid, key), and sets *ok false.
    QString jsonText(const QJsonObject& json, const QString& key, bool* ok) const;
    qint64 jsonInteger(const QJsonObject& json, const QString& key, bool* ok) const;
    int jsonInt(const QJsonObject& json, const QString& key, bool* ok) const;
    bool jsonFlag(const QJsonObject& json, const QString& key, bool* ok) const;

private:
    QVariant jsonField(const QJsonObject& json, const QString& key, int kind, bool* ok) const;
};
