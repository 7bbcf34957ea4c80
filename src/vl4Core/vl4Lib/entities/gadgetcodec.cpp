#include "entities/gadgetcodec.h"

#include "utils/logmessage.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QMetaObject>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace {

GadgetCodec::Kind kindOf(const QMetaProperty& property)
{
    switch (property.metaType().id()) {
    case QMetaType::Int:
        return GadgetCodec::Kind::Int;
    case QMetaType::LongLong:
        return GadgetCodec::Kind::LongLong;
    case QMetaType::ULongLong:
        return GadgetCodec::Kind::UInt64;
    case QMetaType::Double:
        return GadgetCodec::Kind::Double;
    case QMetaType::Bool:
        return GadgetCodec::Kind::Bool;
    case QMetaType::QByteArray:
        return GadgetCodec::Kind::Bytes;
    case QMetaType::QDateTime:
        return GadgetCodec::Kind::DateTime;
    case QMetaType::QJsonObject:
        return GadgetCodec::Kind::JsonObject;
    case QMetaType::QString:
        return GadgetCodec::Kind::String;
    default:
        VL_LOG_CRITICAL("[ENTITY] op=layout status=error property=", property.name(),
                        " type=", property.typeName(), " (read as text)");
        return GadgetCodec::Kind::String;
    }
}

GadgetCodec::BaseRole roleOf(const QString& name)
{
    if (name == QLatin1String("uuid"))
        return GadgetCodec::BaseRole::Uuid;
    if (name == QLatin1String("created_at"))
        return GadgetCodec::BaseRole::CreatedAt;
    if (name == QLatin1String("updated_at"))
        return GadgetCodec::BaseRole::UpdatedAt;
    return GadgetCodec::BaseRole::None;
}

QString roleName(GadgetCodec::BaseRole role)
{
    switch (role) {
    case GadgetCodec::BaseRole::Uuid:
        return QStringLiteral("uuid");
    case GadgetCodec::BaseRole::CreatedAt:
        return QStringLiteral("created_at");
    case GadgetCodec::BaseRole::UpdatedAt:
        return QStringLiteral("updated_at");
    case GadgetCodec::BaseRole::None:
        break;
    }
    return {};
}

// An integral JSON number; fractional numbers and other types are not.
bool jsonInteger(const QJsonValue& value, qint64* out)
{
    if (!value.isDouble())
        return false;
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return false;
    *out = a;
    return true;
}

QVariant emptyValue(GadgetCodec::Kind kind)
{
    switch (kind) {
    case GadgetCodec::Kind::Int:
        return QVariant::fromValue(0);
    case GadgetCodec::Kind::LongLong:
        return QVariant::fromValue(qlonglong(0));
    case GadgetCodec::Kind::UInt64:
        return QVariant::fromValue(qulonglong(0));
    case GadgetCodec::Kind::Double:
        return QVariant::fromValue(0.0);
    case GadgetCodec::Kind::Bool:
        return QVariant::fromValue(false);
    case GadgetCodec::Kind::String:
        return QVariant::fromValue(QString());
    case GadgetCodec::Kind::Bytes:
        return QVariant::fromValue(QByteArray());
    case GadgetCodec::Kind::DateTime:
        return QVariant::fromValue(QDateTime());
    case GadgetCodec::Kind::JsonObject:
        return QVariant::fromValue(QJsonObject());
    }
    return {};
}

} // namespace

GadgetCodec::GadgetCodec(const QMetaObject& meta, bool withBase)
    : m_meta(&meta)
    , m_withBase(withBase)
{
    bool hasRole[4] = {false, false, false, false};
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        Field field;
        field.property = meta.property(i);
        // A trailing underscore lets a property stand for a column named like a
        // C++ keyword ("for_" is the column "for").
        field.name = QString::fromLatin1(field.property.name());
        if (field.name.endsWith(QLatin1Char('_')))
            field.name.chop(1);
        field.kind = kindOf(field.property);
        field.nullable = field.property.isStored();
        field.role = withBase ? roleOf(field.name) : BaseRole::None;
        hasRole[int(field.role)] = true;
        m_fieldByName.insert(field.name.toLower(), int(m_fields.size()));
        m_columns.append({int(m_fields.size()), field.role});
        m_columnNames.append(field.name);
        m_fields.append(field);
    }
    if (withBase) {
        for (BaseRole role : {BaseRole::Uuid, BaseRole::CreatedAt, BaseRole::UpdatedAt}) {
            if (hasRole[int(role)])
                continue;
            m_columns.append({-1, role});
            m_columnNames.append(roleName(role));
        }
    }
}

QString GadgetCodec::nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString GadgetCodec::quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString GadgetCodec::sqlLiteral(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QString:
        if (value.toString().isNull())
            return QStringLiteral("NULL");
        return quoted(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        return quoted(value.toString());
    }
}

QString GadgetCodec::sqlTuple(const QVariantList& values, const QString& separator)
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QVariant& value : values)
        literals.append(sqlLiteral(value));
    return QLatin1Char('(') + literals.join(separator) + QLatin1Char(')');
}

QVariant GadgetCodec::baseSqlValue(BaseRole role, const GadgetBaseFields& base) const
{
    switch (role) {
    case BaseRole::Uuid:
        return nonNull(*base.uuid);
    case BaseRole::CreatedAt:
        return base.createdText ? QVariant(nonNull(*base.createdText)) : QVariant(qlonglong(*base.createdAt));
    case BaseRole::UpdatedAt:
        return base.updatedText ? QVariant(nonNull(*base.updatedText)) : QVariant(qlonglong(*base.updatedAt));
    case BaseRole::None:
        break;
    }
    return {};
}

QVariant GadgetCodec::sqlValue(const Field& field, const QVariant& value)
{
    switch (field.kind) {
    case Kind::Int:
    case Kind::LongLong:
    case Kind::UInt64: {
        const qlonglong number = value.toLongLong();
        if (number == 0 && field.nullable)
            return {};
        return field.kind == Kind::Int ? QVariant(int(number)) : QVariant(number);
    }
    case Kind::Double:
        return value.toDouble();
    case Kind::Bool:
        return value.toBool() ? 1 : 0;
    case Kind::String: {
        const QString text = value.toString();
        if (text.isEmpty())
            return field.nullable ? QVariant() : QVariant(QStringLiteral(""));
        return text;
    }
    case Kind::Bytes:
        return value.toByteArray().isEmpty() ? QVariant() : QVariant(QString::fromUtf8(value.toByteArray()));
    case Kind::DateTime: {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? QVariant(time.toString(Qt::ISODate)) : QVariant();
    }
    case Kind::JsonObject:
        return QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QJsonValue GadgetCodec::jsonValue(const Field& field, const QVariant& value)
{
    switch (field.kind) {
    case Kind::Int:
    case Kind::LongLong:
    case Kind::UInt64: {
        const qint64 number = value.toLongLong();
        if (number == 0 && field.nullable)
            return QJsonValue(QJsonValue::Null);
        return QJsonValue(number);
    }
    case Kind::Double:
        return value.toDouble();
    case Kind::Bool:
        return value.toBool();
    case Kind::String: {
        const QString text = value.toString();
        if (text.isEmpty())
            return field.nullable ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral(""));
        return text;
    }
    case Kind::Bytes:
        return QString::fromUtf8(value.toByteArray());
    case Kind::DateTime: {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? time.toString(Qt::ISODate) : QStringLiteral("");
    }
    case Kind::JsonObject:
        return value.toJsonObject();
    }
    return {};
}

QVariantList GadgetCodec::sqlValues(const void* gadget, const GadgetBaseFields& base) const
{
    QVariantList values;
    values.reserve(m_columns.size());
    for (const Column& column : m_columns) {
        if (column.role != BaseRole::None)
            values.append(baseSqlValue(column.role, base));
        else {
            const Field& field = m_fields.at(column.field);
            values.append(sqlValue(field, field.property.readOnGadget(gadget)));
        }
    }
    return values;
}

QJsonObject GadgetCodec::toJson(const void* gadget, const GadgetBaseFields& base, const quint64* mask) const
{
    QJsonObject json;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields.at(i);
        if (mask && !(*mask & (quint64(1) << (i % 64))))
            continue;
        json.insert(field.name, jsonValue(field, field.property.readOnGadget(gadget)));
    }
    if (m_withBase) {
        json.insert(QStringLiteral("uuid"), nonNull(*base.uuid));
        if (base.createdText) {
            json.insert(QStringLiteral("created_at"), nonNull(*base.createdText));
            json.insert(QStringLiteral("updated_at"), nonNull(*base.updatedText));
        } else {
            json.insert(QStringLiteral("created_at"), QJsonValue(qint64(*base.createdAt)));
            json.insert(QStringLiteral("updated_at"), QJsonValue(qint64(*base.updatedAt)));
        }
    }
    return json;
}

QVariant GadgetCodec::fromSql(const QVariant& value, Kind kind, bool isNull)
{
    if (isNull || value.isNull())
        return emptyValue(kind);
    bool ok = false;
    switch (kind) {
    case Kind::Int: {
        const int number = value.toInt(&ok);
        return QVariant::fromValue(ok ? number : 0);
    }
    case Kind::LongLong: {
        const qlonglong number = value.toLongLong(&ok);
        return QVariant::fromValue(ok ? number : qlonglong(0));
    }
    case Kind::UInt64: {
        const qulonglong number = value.toULongLong(&ok);
        return QVariant::fromValue(ok ? number : qulonglong(0));
    }
    case Kind::Double: {
        const double number = value.toDouble(&ok);
        return QVariant::fromValue(ok ? number : 0.0);
    }
    case Kind::Bool:
        return QVariant::fromValue(value.toBool());
    case Kind::String:
        return QVariant::fromValue(value.toString());
    case Kind::Bytes:
        return QVariant::fromValue(value.toByteArray());
    case Kind::DateTime:
        return QVariant::fromValue(QDateTime::fromString(value.toString(), Qt::ISODate));
    case Kind::JsonObject: {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        return QVariant::fromValue(document.isObject() ? document.object() : QJsonObject());
    }
    }
    return emptyValue(kind);
}

bool GadgetCodec::fromJsonValue(const QJsonValue& value, Kind kind, QVariant* out)
{
    if (value.isNull()) {
        *out = emptyValue(kind);
        return true;
    }
    qint64 number = 0;
    switch (kind) {
    case Kind::Int:
        if (!jsonInteger(value, &number) || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max())
            return false;
        *out = QVariant::fromValue(int(number));
        return true;
    case Kind::LongLong:
        if (!jsonInteger(value, &number))
            return false;
        *out = QVariant::fromValue(qlonglong(number));
        return true;
    case Kind::UInt64:
        if (!jsonInteger(value, &number) || number < 0)
            return false;
        *out = QVariant::fromValue(qulonglong(number));
        return true;
    case Kind::Double:
        if (!value.isDouble())
            return false;
        *out = QVariant::fromValue(value.toDouble());
        return true;
    case Kind::Bool:
        if (value.isBool()) {
            *out = QVariant::fromValue(value.toBool());
            return true;
        }
        // Flags that went through SQL arrive as 0 and 1.
        if (!jsonInteger(value, &number) || (number != 0 && number != 1))
            return false;
        *out = QVariant::fromValue(number == 1);
        return true;
    case Kind::String:
        if (!value.isString())
            return false;
        *out = QVariant::fromValue(value.toString());
        return true;
    case Kind::Bytes:
        if (!value.isString())
            return false;
        *out = QVariant::fromValue(value.toString().toUtf8());
        return true;
    case Kind::DateTime:
        if (!value.isString())
            return false;
        *out = QVariant::fromValue(QDateTime::fromString(value.toString(), Qt::ISODate));
        return true;
    case Kind::JsonObject:
        if (!value.isObject())
            return false;
        *out = QVariant::fromValue(value.toObject());
        return true;
    }
    return false;
}

GadgetCodec::RowLayout GadgetCodec::layoutOf(const QSqlRecord& record) const
{
    RowLayout layout;
    layout.fields.fill(-1, m_fields.size());
    const int count = record.count();
    for (int i = 0; i < count; ++i) {
        QString name = record.fieldName(i);
        if (name.contains(QLatin1Char('.')))
            continue; // never the name of a field or a base column
        if (!name.isLower())
            name = name.toLower();
        const auto found = m_fieldByName.constFind(name);
        if (found != m_fieldByName.constEnd() && layout.fields.at(found.value()) < 0)
            layout.fields[found.value()] = i;
        if (layout.uuid < 0 && name == QLatin1String("uuid"))
            layout.uuid = i;
        else if (layout.createdAt < 0 && name == QLatin1String("created_at"))
            layout.createdAt = i;
        else if (layout.updatedAt < 0 && name == QLatin1String("updated_at"))
            layout.updatedAt = i;
    }
    return layout;
}

void GadgetCodec::fromQuery(void* gadget, const GadgetBaseFields& base, const QSqlQuery& query) const
{
    const RowLayout layout = layoutOf(query.record());
    for (qsizetype f = 0; f < m_fields.size(); ++f) {
        const int index = layout.fields.at(f);
        if (index < 0)
            continue;
        const Field& field = m_fields.at(f);
        field.property.writeOnGadget(gadget, fromSql(query.value(index), field.kind, query.isNull(index)));
    }
    if (!m_withBase)
        return;
    if (layout.uuid >= 0)
        *base.uuid = query.value(layout.uuid).toString();
    const auto readTime = [&](int index, qint64* seconds, QString* text) {
        if (index < 0)
            return;
        if (text) {
            *text = query.value(index).toString();
        } else {
            bool ok = false;
            const qint64 value = query.value(index).toLongLong(&ok);
            *seconds = ok ? value : 0;
        }
    };
    readTime(layout.createdAt, base.createdAt, base.createdText);
    readTime(layout.updatedAt, base.updatedAt, base.updatedText);
}

void GadgetCodec::readAll(void* gadget, const QSqlQuery& query) const
{
    const RowLayout layout = layoutOf(query.record());
    for (qsizetype f = 0; f < m_fields.size(); ++f) {
        const int index = layout.fields.at(f);
        const Field& field = m_fields.at(f);
        const QVariant value = index < 0 ? emptyValue(field.kind)
                                         : fromSql(query.value(index), field.kind, query.isNull(index));
        field.property.writeOnGadget(gadget, value);
    }
}

bool GadgetCodec::fromJson(void* gadget, const GadgetBaseFields& base, const QJsonObject& json, QString* badKey) const
{
    // Check every value first, so that a wrong type changes nothing.
    QList<QPair<const Field*, QVariant>> pending;
    for (const Field& field : m_fields) {
        const auto it = json.constFind(field.name);
        if (it == json.constEnd())
            continue;
        QVariant value;
        if (!fromJsonValue(it.value(), field.kind, &value)) {
            if (badKey)
                *badKey = field.name;
            return false;
        }
        pending.append({&field, value});
    }

    QVariant uuid, created, updated;
    if (m_withBase) {
        const auto check = [&](const QString& name, Kind kind, QVariant* out) {
            const auto it = json.constFind(name);
            if (it == json.constEnd())
                return true;
            if (fromJsonValue(it.value(), kind, out))
                return true;
            if (badKey)
                *badKey = name;
            return false;
        };
        const Kind timeKind = base.createdText ? Kind::String : Kind::LongLong;
        if (!check(QStringLiteral("uuid"), Kind::String, &uuid)
            || !check(QStringLiteral("created_at"), timeKind, &created)
            || !check(QStringLiteral("updated_at"), timeKind, &updated))
            return false;
    }

    for (const auto& [field, value] : pending)
        field->property.writeOnGadget(gadget, value);
    if (m_withBase) {
        if (uuid.isValid())
            *base.uuid = uuid.toString();
        if (created.isValid()) {
            if (base.createdText)
                *base.createdText = created.toString();
            else
                *base.createdAt = created.toLongLong();
        }
        if (updated.isValid()) {
            if (base.updatedText)
                *base.updatedText = updated.toString();
            else
                *base.updatedAt = updated.toLongLong();
        }
    }
    return true;
}

bool GadgetCodec::equalExceptUpdated(const void* a, const GadgetBaseFields& baseA, const void* b,
                                     const GadgetBaseFields& baseB) const
{
    for (const Field& field : m_fields) {
        if (field.role == BaseRole::UpdatedAt)
            continue;
        const QVariant left = field.property.readOnGadget(a);
        const QVariant right = field.property.readOnGadget(b);
        if (field.kind == Kind::Double) {
            if (left.toDouble() != right.toDouble())
                return false;
        } else if (left != right) {
            return false;
        }
    }
    if (!m_withBase)
        return true;
    if (*baseA.uuid != *baseB.uuid)
        return false;
    if (baseA.createdText)
        return *baseA.createdText == *baseB.createdText;
    return *baseA.createdAt == *baseB.createdAt;
}

int GadgetCodec::bitOf(const char* name) const
{
    const QLatin1String wanted(name);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name == wanted)
            return int(i % 64);
    }
    return -1;
}
