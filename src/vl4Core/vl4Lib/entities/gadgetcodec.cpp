/*
 * Carries the properties of a Qt gadget to and from SQL rows and JSON, guided by its metaobject.
 * The constructor turns each property into a field with a kind and builds the column list and JSON
 * key order that later calls walk. Writing takes a field's value to its stored form; reading first
 * matches a row's columns to fields in a layout, then converts cell by cell. Up to three base
 * values (uuid and two time stamps) live outside the properties, come in through pointers and win
 * over properties of the same name. Layouts for SqliteStatement rows are cached per thread.
 */
#include "entities/gadgetcodec.h"

#include "utils/jsonwriter.h"
#include "utils/logmessage.h"
#include "utils/sqlitestatement.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QMetaObject>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <limits>
#include <utility>

namespace {

// Matches the exact metatype, and the kind it picks steers the later switches for reading, writing
// and comparing. The constructor calls it once per field, so the log line below appears when a
// codec is built, not for each record.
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
    // A type outside the list, such as QUrl, still becomes a field and is handled as text through
    // QVariant. ownTypeOf then gives QString, which is not the property's metatype, so the field's
    // direct flag stays false and typed access is not tried on it.
    default:
        VL_LOG_CRITICAL("[ENTITY] op=layout status=error property=", property.name(),
                        " type=", property.typeName(), " (read as text)");
        return GadgetCodec::Kind::String;
    }
}

// The metatype a property of the kind has when kindOf gave the kind for its own type.
int ownTypeOf(GadgetCodec::Kind kind)
{
    switch (kind) {
    case GadgetCodec::Kind::Int: return QMetaType::Int;
    case GadgetCodec::Kind::LongLong: return QMetaType::LongLong;
    case GadgetCodec::Kind::UInt64: return QMetaType::ULongLong;
    case GadgetCodec::Kind::Double: return QMetaType::Double;
    case GadgetCodec::Kind::Bool: return QMetaType::Bool;
    case GadgetCodec::Kind::Bytes: return QMetaType::QByteArray;
    case GadgetCodec::Kind::DateTime: return QMetaType::QDateTime;
    case GadgetCodec::Kind::JsonObject: return QMetaType::QJsonObject;
    case GadgetCodec::Kind::String: return QMetaType::QString;
    }
    // UnknownType equals no property's metatype here, so a kind without a case above would send
    // its fields through QVariant instead of typed access.
    return QMetaType::UnknownType;
}

// Compares with case, on the name after the constructor has cut a trailing underscore:
// "created_at_" gets the role, "Created_At" does not. Column lookup, in contrast, works on lowered
// names.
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

// The inverse of roleOf. The names have to stay lower case, because the constructor uses them
// unchanged as keys of m_columnByName, which is searched with lowered names.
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

// A number as a whole number, a fraction rounded half up; false when it is
// not finite or lies outside the 64-bit range.
bool wholeNumber(double number, qint64* out)
{
    // NaN has to be stopped here: both comparisons of the range test below are false for it, so it
    // would reach the cast to qint64, which is undefined for it.
    if (!std::isfinite(number))
        return false;
    // Half goes towards plus infinity, not away from zero: 2.5 gives floor(3.0) = 3, while -2.5
    // gives floor(-2.0) = -2.
    const double rounded = std::floor(number + 0.5);
    // 2^63 is exactly representable; anything at or above it is out of range.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        return false;
    *out = qint64(rounded);
    return true;
}

// A JSON value as a whole number: an integral number exactly (also beyond
// the 53 bits a double holds), a fraction rounded half up, a text holding a
// number, a flag as 1 or 0.
bool outboxWhole(const QJsonValue& value, qint64* out)
{
    if (value.isDouble()) {
        // toInteger returns its argument when the number is not integral, so asking with two
        // different defaults tells the cases apart. 7 answers 7 and 7 and is taken exactly; 2.5
        // answers 0 and 1, differs, and goes on to rounding. One call alone could not tell a real
        // 0 from the default.
        const qint64 a = value.toInteger(0);
        if (a == value.toInteger(1)) {
            *out = a;
            return true;
        }
        return wholeNumber(value.toDouble(), out);
    }
    if (value.isBool()) {
        *out = value.toBool() ? 1 : 0;
        return true;
    }
    if (!value.isString())
        return false;
    const QString text = value.toString().trimmed();
    bool ok = false;
    // The integer parse comes first to keep large values exact: "9007199254740993" would become
    // 9007199254740992 on the way through a double. Only a text it refuses, such as "12.5" or
    // "1e3", is read as a real number, giving 13 and 1000.
    const qint64 integer = text.toLongLong(&ok);
    if (ok) {
        *out = integer;
        return true;
    }
    // The C locale keeps the decimal point a dot whatever the user's locale is.
    const double number = QLocale::c().toDouble(text, &ok);
    return ok && wholeNumber(number, out);
}

// A JSON value as a number: a number, a text holding one, a flag as 1 or 0.
bool jsonReal(const QJsonValue& value, double* out)
{
    if (value.isDouble()) {
        *out = value.toDouble();
        return true;
    }
    if (value.isBool()) {
        *out = value.toBool() ? 1.0 : 0.0;
        return true;
    }
    if (!value.isString())
        return false;
    bool ok = false;
    const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    // The parser can yield an infinity or NaN from a text such as "inf" or "nan"; these are
    // refused, and *out is left untouched as on the other failures.
    if (!ok || !std::isfinite(number))
        return false;
    *out = number;
    return true;
}

// A JSON value as a text: a text as it is, a number in its shortest form
// (whole numbers without a fraction), a flag as "true" or "false".
bool outboxText(const QJsonValue& value, QString* out)
{
    if (value.isString()) {
        *out = value.toString();
        return true;
    }
    if (value.isBool()) {
        *out = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return true;
    }
    // Null, undefined, arrays and objects have no text form here and are refused.
    if (!value.isDouble())
        return false;
    // The two defaults show whether the number is integral, as in outboxWhole: 7.0 becomes "7",
    // and 0.1 stays "0.1" instead of growing a tail of digits.
    const qint64 a = value.toInteger(0);
    if (a == value.toInteger(1))
        *out = QString::number(a);
    else
        *out = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return true;
}

// The JSON type of a value, for log lines.
const char* jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "bool";
    case QJsonValue::Double: return "number";
    case QJsonValue::String: return "text";
    case QJsonValue::Array: return "array";
    case QJsonValue::Object: return "object";
    case QJsonValue::Undefined: break;
    }
    return "undefined";
}

} // namespace

// The value a field takes for SQL NULL, JSON null or a failed JSON conversion. Each case builds
// the exact type of its kind (qlonglong(0), not a plain 0), so for a field of that type
// writeOnGadget has nothing to convert. An empty DateTime is an invalid one, and an empty String
// is a null QString.
QVariant GadgetCodec::emptyValue(Kind kind)
{
    switch (kind) {
    case Kind::Int:
        return QVariant::fromValue(0);
    case Kind::LongLong:
        return QVariant::fromValue(qlonglong(0));
    case Kind::UInt64:
        return QVariant::fromValue(qulonglong(0));
    case Kind::Double:
        return QVariant::fromValue(0.0);
    case Kind::Bool:
        return QVariant::fromValue(false);
    case Kind::String:
        return QVariant::fromValue(QString());
    case Kind::Bytes:
        return QVariant::fromValue(QByteArray());
    case Kind::DateTime:
        return QVariant::fromValue(QDateTime());
    case Kind::JsonObject:
        return QVariant::fromValue(QJsonObject());
    }
    return {};
}

// Keeps a pointer to the metaobject, which must outlive the codec. The loop starts at
// propertyOffset(), so only properties declared by the class itself become fields; those of a
// parent gadget are not seen. With withBase set, the base columns are part of every row even if no
// property bears their names.
GadgetCodec::GadgetCodec(const QMetaObject& meta, bool withBase)
    : m_meta(&meta)
    , m_withBase(withBase)
{
    // Indexed by the value of BaseRole, None included, so a new role needs a larger array here.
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
        // True only if the generated metacall exists and the property has exactly the type its
        // kind stands for. readField and writeField hand over raw addresses of that type, so this
        // flag is what keeps them from touching a value of another type.
        field.direct = meta.d.static_metacall && ownTypeOf(field.kind) == field.property.metaType().id();
        // static_metacall counts properties from the first one of its own class, not from the root
        // of the hierarchy. With an offset of 2, the property with overall index 5 is number 3
        // here.
        field.relativeIndex = i - meta.propertyOffset();
        // The STORED attribute of Q_PROPERTY serves as the NULL switch. It is true by default, so
        // a field keeps zero and empty text as NULL unless its property is declared STORED false.
        field.nullable = field.property.isStored();
        field.role = withBase ? roleOf(field.name) : BaseRole::None;
        hasRole[int(field.role)] = true;
        // Of two properties whose names differ only in case, the later one reads the column.
        m_columnByName[field.name.toLower().toUtf8()].field = int(m_fields.size());
        // m_columns and m_columnNames are appended to together, here and below, so that sqlValues
        // yields its values in the order of the names. Adding to one list alone would shift values
        // into the wrong columns.
        m_columns.append({int(m_fields.size()), field.role});
        m_columnNames.append(field.name);
        m_fields.append(field);
    }
    // A column of a base name stands for its base field whether or not a
    // property bears the name too.
    for (BaseRole role : {BaseRole::Uuid, BaseRole::CreatedAt, BaseRole::UpdatedAt})
        m_columnByName[roleName(role).toUtf8()].role = role;
    // Base columns that no property already supplied are put at the end, with field -1 because no
    // property stands behind them. Where a property bears a base name, its column stays in the
    // property's place but carries the role, so its value still comes from the base.
    if (withBase) {
        for (BaseRole role : {BaseRole::Uuid, BaseRole::CreatedAt, BaseRole::UpdatedAt}) {
            if (hasRole[int(role)])
                continue;
            m_columns.append({-1, role});
            m_columnNames.append(roleName(role));
        }
    }
    orderJsonKeys();
}

// Works out once, for toCompactJson, in which order the keys come and which sources can supply
// each. A key may have several: the properties "for" and "for_" both map to "for", and a property
// "uuid" shares its key with the base value.
void GadgetCodec::orderJsonKeys()
{
    // The object itself tells its order of keys: one made with every key once.
    QHash<QString, QList<int>> sources;
    QJsonObject keys;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        sources[m_fields.at(i).name].append(int(i));
        keys.insert(m_fields.at(i).name, QJsonValue());
    }
    if (m_withBase) {
        for (BaseRole role : {BaseRole::Uuid, BaseRole::CreatedAt, BaseRole::UpdatedAt}) {
            // Field indexes are 0 or more, so a base role is packed as a negative number: a role
            // of value 2 becomes -3, and -1 - (-3) gives 2 back. Base sources are appended after
            // the fields, which makes them win when the list is walked from its end.
            sources[roleName(role)].append(-1 - int(role));
            keys.insert(roleName(role), QJsonValue());
        }
    }
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        m_jsonKeys.append({it.key(), sources.value(it.key())});
}

// A null QString bound to a query is stored as NULL; an empty one that is not null is stored as
// ''. Base values go through here so that their columns do not receive NULL.
QString GadgetCodec::nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Doubles each single quote, as SQL string literals require: O'Brien becomes 'O''Brien'.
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
        // In Qt 6, QVariant::isNull() does not ask the string it holds, so a null QString passes
        // the first test and has to be caught here. Without this it would be written as '' instead
        // of NULL.
        if (value.toString().isNull())
            return QStringLiteral("NULL");
        return quoted(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double: 0.1 is written as 0.1, not as
        // 0.10000000000000001.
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

// Gives a parenthesised list in the order of the values. With the separator ", ", the values 1, a
// and an invalid QVariant become (1, 'a', NULL).
QString GadgetCodec::sqlTuple(const QVariantList& values, const QString& separator)
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QVariant& value : values)
        literals.append(sqlLiteral(value));
    return QLatin1Char('(') + literals.join(separator) + QLatin1Char(')');
}

// The pointers say how the record keeps its time stamps: a set text pointer wins, otherwise the
// pointer to seconds is read and must be valid. The uuid pointer is dereferenced without a test,
// so the caller has to supply it.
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

namespace {

// The stored form of a whole number and of a text: a nullable field keeps
// zero and the empty text as NULL. One rule for values read through a
// QVariant and for values read as the field's own type.
QVariant storedWhole(const GadgetCodec::Field& field, qlonglong number)
{
    // A zero and an absent value become one and the same in a nullable field: both are NULL in the
    // table, and reading NULL gives 0 again through emptyValue.
    if (number == 0 && field.nullable)
        return {};
    return field.kind == GadgetCodec::Kind::Int ? QVariant(int(number)) : QVariant(number);
}

QVariant storedText(const GadgetCodec::Field& field, const QString& text)
{
    // A null and an empty text are treated alike. The field that is not nullable gets an empty
    // text that is not null, since a null QString would be bound as NULL.
    if (text.isEmpty())
        return field.nullable ? QVariant() : QVariant(QStringLiteral(""));
    return text;
}

QJsonValue outboxWhole(const GadgetCodec::Field& field, qint64 number)
{
    // Mirrors storedWhole, so a nullable zero is null in JSON as well as in the table; convertJson
    // turns that null back into 0.
    if (number == 0 && field.nullable)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(number);
}

QJsonValue outboxText(const GadgetCodec::Field& field, const QString& text)
{
    if (text.isEmpty())
        return field.nullable ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral(""));
    return text;
}

} // namespace

// The stored form of a value that has already been read into a QVariant. Whole numbers and texts
// share their rule with fieldSqlValue, so both routes must go on giving the same result. Double
// and Bool ignore nullable: 0.0 stays 0 and false is stored as 0.
QVariant GadgetCodec::sqlValue(const Field& field, const QVariant& value)
{
    switch (field.kind) {
    case Kind::Int:
    case Kind::LongLong:
    case Kind::UInt64:
        return storedWhole(field, value.toLongLong());
    case Kind::Double:
        return value.toDouble();
    case Kind::Bool:
        return value.toBool() ? 1 : 0;
    case Kind::String:
        return storedText(field, value.toString());
    case Kind::Bytes:
        // Bytes are stored as text decoded from UTF-8, so only content that is valid UTF-8 comes
        // back unchanged. Empty bytes become NULL whether or not the field is nullable.
        return value.toByteArray().isEmpty() ? QVariant() : QVariant(QString::fromUtf8(value.toByteArray()));
    case Kind::DateTime: {
        const QDateTime time = value.toDateTime();
        // Qt::ISODate writes whole seconds: a time of 12:00:00.250 is stored as 12:00:00. An
        // invalid time becomes NULL.
        return time.isValid() ? QVariant(time.toString(Qt::ISODate)) : QVariant();
    }
    case Kind::JsonObject:
        return QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// Differs from sqlValue where JSON has a type of its own: flags stay true or false and objects
// stay nested. Empty bytes and an invalid time become an empty text here, not null.
QJsonValue GadgetCodec::jsonValue(const Field& field, const QVariant& value)
{
    switch (field.kind) {
    case Kind::Int:
    case Kind::LongLong:
    case Kind::UInt64:
        return outboxWhole(field, value.toLongLong());
    case Kind::Double:
        return value.toDouble();
    case Kind::Bool:
        return value.toBool();
    case Kind::String:
        return outboxText(field, value.toString());
    case Kind::Bytes:
        return QString::fromUtf8(value.toByteArray());
    case Kind::DateTime: {
        const QDateTime time = value.toDateTime();
        // convertJson accepts this empty text as "no value" and yields an invalid time again.
        return time.isValid() ? time.toString(Qt::ISODate) : QStringLiteral("");
    }
    case Kind::JsonObject:
        return value.toJsonObject();
    }
    return {};
}

template <class V>
V GadgetCodec::readField(const Field& field, const void* gadget) const
{
    // What QMetaProperty::readOnGadget does, into a V instead of a QVariant.
    V value{};
    // The metacall takes an array of addresses; slot 0 is where the getter's result is put. V must
    // be exactly the property's type, because the generated code writes through that address as
    // that type. Call this only for fields whose direct flag is set.
    int status = -1;
    void* argv[] = {&value, nullptr, &status};
    // For a gadget the generated code casts the pointer straight back to the gadget's class, so it
    // never serves as a real QObject. Reading leaves the gadget alone, which is why const may be
    // cast away.
    m_meta->d.static_metacall(reinterpret_cast<QObject*>(const_cast<void*>(gadget)), QMetaObject::ReadProperty,
                              field.relativeIndex, argv);
    return value;
}

template <class V>
void GadgetCodec::writeField(const Field& field, void* gadget, const V& value) const
{
    // What QMetaProperty::writeOnGadget does with a value of the property's own type.
    int status = -1;
    int flags = 0;
    // V is deduced from the argument, and the metacall reads slot 0 as the property's own type. A
    // caller that passes a plain 0 for a qlonglong field would have it read past the int, hence
    // the explicit casts in writeCell.
    void* argv[] = {const_cast<V*>(&value), nullptr, &status, &flags};
    m_meta->d.static_metacall(reinterpret_cast<QObject*>(gadget), QMetaObject::WriteProperty, field.relativeIndex,
                              argv);
}

// Reads the common kinds without building a QVariant for the property, and must give what sqlValue
// gives for the same value. Bytes, times and JSON objects go through sqlValue even when the field
// is direct.
QVariant GadgetCodec::fieldSqlValue(const Field& field, const void* gadget) const
{
    if (!field.direct)
        return sqlValue(field, field.property.readOnGadget(gadget));
    switch (field.kind) {
    case Kind::Int:
        return storedWhole(field, readField<int>(field, gadget));
    case Kind::LongLong:
        return storedWhole(field, readField<qlonglong>(field, gadget));
    case Kind::UInt64:
        // SQLite integers are signed, so the upper half of the unsigned range is stored as
        // negative numbers: 18446744073709551615 becomes -1. cellValue casts it back to unsigned
        // on reading.
        return storedWhole(field, qlonglong(readField<qulonglong>(field, gadget)));
    case Kind::Double:
        return readField<double>(field, gadget);
    case Kind::Bool:
        return readField<bool>(field, gadget) ? 1 : 0;
    case Kind::String:
        return storedText(field, readField<QString>(field, gadget));
    default:
        return sqlValue(field, field.property.readOnGadget(gadget));
    }
}

// The JSON counterpart of fieldSqlValue, with the same split between typed access and QVariant. A
// change to jsonValue for a whole number, double, flag or text has to be repeated here.
QJsonValue GadgetCodec::fieldJsonValue(const Field& field, const void* gadget) const
{
    if (!field.direct)
        return jsonValue(field, field.property.readOnGadget(gadget));
    switch (field.kind) {
    case Kind::Int:
        return outboxWhole(field, readField<int>(field, gadget));
    case Kind::LongLong:
        return outboxWhole(field, readField<qlonglong>(field, gadget));
    case Kind::UInt64:
        return outboxWhole(field, qint64(readField<qulonglong>(field, gadget)));
    case Kind::Double:
        return readField<double>(field, gadget);
    case Kind::Bool:
        return readField<bool>(field, gadget);
    case Kind::String:
        return outboxText(field, readField<QString>(field, gadget));
    default:
        return jsonValue(field, field.property.readOnGadget(gadget));
    }
}

// Compares the values as held, not their stored forms: two times that differ only in milliseconds
// are unequal here although they would be stored alike. Doubles are compared exactly, so a NaN
// makes two records differ even if one is a copy of the other.
bool GadgetCodec::fieldsEqual(const Field& field, const void* a, const void* b) const
{
    if (!field.direct) {
        const QVariant left = field.property.readOnGadget(a);
        const QVariant right = field.property.readOnGadget(b);
        if (field.kind == Kind::Double)
            return left.toDouble() == right.toDouble();
        return left == right;
    }
    // Two values of one type compare as their QVariants do.
    switch (field.kind) {
    case Kind::Int:
        return readField<int>(field, a) == readField<int>(field, b);
    case Kind::LongLong:
        return readField<qlonglong>(field, a) == readField<qlonglong>(field, b);
    case Kind::UInt64:
        return readField<qulonglong>(field, a) == readField<qulonglong>(field, b);
    case Kind::Double:
        return readField<double>(field, a) == readField<double>(field, b);
    case Kind::Bool:
        return readField<bool>(field, a) == readField<bool>(field, b);
    case Kind::String:
        return readField<QString>(field, a) == readField<QString>(field, b);
    case Kind::Bytes:
        return readField<QByteArray>(field, a) == readField<QByteArray>(field, b);
    case Kind::DateTime:
        return readField<QDateTime>(field, a) == readField<QDateTime>(field, b);
    case Kind::JsonObject:
        return readField<QJsonObject>(field, a) == readField<QJsonObject>(field, b);
    }
    return false;
}

// One value for each entry of m_columns, in that order, so the list can be paired with
// m_columnNames by position.
QVariantList GadgetCodec::sqlValues(const void* gadget, const GadgetBaseFields& base) const
{
    QVariantList values;
    values.reserve(m_columns.size());
    for (const Column& column : m_columns) {
        // The role is tested first because an added base column has field -1, which must not be
        // used as an index, and because a property with a base name yields to the base value.
        if (column.role != BaseRole::None)
            values.append(baseSqlValue(column.role, base));
        else {
            values.append(fieldSqlValue(m_fields.at(column.field), gadget));
        }
    }
    return values;
}

// A null mask writes all fields; otherwise only those whose bit is set. Base values are written
// whatever the mask says, and after the fields, so insert() replaces a property of the same name.
QJsonObject GadgetCodec::toJson(const void* gadget, const GadgetBaseFields& base, const quint64* mask) const
{
    QJsonObject json;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields.at(i);
        // Bits wrap at 64: fields 3 and 67 share bit 3, so setting it for one includes the other.
        // bitOf and untouchedColumns count in the same way and must change together with this.
        if (mask && !(*mask & (quint64(1) << (i % 64))))
            continue;
        json.insert(field.name, fieldJsonValue(field, gadget));
    }
    if (m_withBase) {
        json.insert(QStringLiteral("uuid"), nonNull(*base.uuid));
        // createdText alone decides the form of both stamps, so the caller sets both text pointers
        // or neither.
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

// Writes the text directly instead of building a QJsonObject first. The key order worked out by
// orderJsonKeys and the choice of source below keep the result in step with toJson, so a rule
// changed in one has to be changed in the other.
QByteArray GadgetCodec::toCompactJson(const void* gadget, const GadgetBaseFields& base, const quint64* mask) const
{
    JsonWriter json;
    // A time stamp as the record holds it: a text, or Unix seconds.
    const auto stamp = [&json](const QString& key, const QString* text, const qint64* seconds) {
        if (text)
            json.key(key).value(nonNull(*text));
        else
            json.key(key).value(qint64(*seconds));
    };
    json.beginObject();
    for (const JsonKey& key : m_jsonKeys) {
        // Walks from the last source to the first and stops after one has written the key, which
        // copies how a later insert() replaces an earlier one in toJson. For a property "uuid" in
        // a codec with base values, the base source comes last and is the one used.
        for (qsizetype s = key.sources.size() - 1; s >= 0; --s) {
            const int source = key.sources.at(s);
            if (source >= 0) {
                // A masked field does not end the search: an earlier property with the same key
                // may still supply it. If none does, the key is left out altogether.
                if (mask && !(*mask & (quint64(1) << (source % 64))))
                    continue;
                const Field& field = m_fields.at(source);
                json.key(key.name);
                if (field.direct && field.kind == Kind::String) {
                    // The text itself, not a copy of it inside a QJsonValue
                    // taken out again (a fiscal task's body and answer are
                    // long): the same value outboxText gives.
                    const QString text = readField<QString>(field, gadget);
                    if (!text.isEmpty())
                        json.value(text);
                    else if (field.nullable)
                        json.value(QJsonValue(QJsonValue::Null));
                    else
                        json.value(QString(QLatin1String("")));
                } else {
                    json.value(fieldJsonValue(field, gadget));
                }
            } else {
                // Undoes the packing of orderJsonKeys.
                switch (BaseRole(-1 - source)) {
                case BaseRole::Uuid:
                    json.key(key.name).value(nonNull(*base.uuid));
                    break;
                case BaseRole::CreatedAt:
                    stamp(key.name, base.createdText, base.createdAt);
                    break;
                case BaseRole::UpdatedAt:
                    stamp(key.name, base.updatedText, base.updatedAt);
                    break;
                case BaseRole::None:
                    break;
                }
            }
            break;
        }
    }
    json.endObject();
    return json.text();
}

// Turns a driver value into the exact type of the kind. It does not report failures: a text such
// as "abc" in a whole number column gives 0, an unreadable time gives an invalid one, and text
// that is not a JSON object gives an empty object.
QVariant GadgetCodec::fromSql(const QVariant& value, Kind kind, bool isNull)
{
    // isNull is passed separately because a driver may return a typed QVariant for a NULL cell,
    // which value.isNull() need not recognise.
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

bool GadgetCodec::convertJson(const QJsonValue& value, Kind kind, QVariant* out)
{
    *out = emptyValue(kind);
    // *out already holds the empty value, here and on each failing return below, so a caller can
    // store it whatever the result. Null counts as a successful conversion.
    if (value.isNull() || value.isUndefined())
        return true;
    // Texts and bytes are exempt, as an empty or blank text is a proper value for them: "  " stays
    // "  " in a String field but gives 0 in an Int field.
    if (value.isString() && value.toString().trimmed().isEmpty() && kind != Kind::String && kind != Kind::Bytes)
        return true; // an empty text reads as NULL
    qint64 number = 0;
    double real = 0.0;
    QString text;
    switch (kind) {
    case Kind::Int:
        // Out of range numbers are refused, not cut: 3000000000 fails for Int and passes for
        // LongLong. Texts and flags work too, so "12" gives 12 and true gives 1.
        if (!outboxWhole(value, &number) || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max())
            return false;
        *out = QVariant::fromValue(int(number));
        return true;
    case Kind::LongLong:
        if (!outboxWhole(value, &number))
            return false;
        *out = QVariant::fromValue(qlonglong(number));
        return true;
    case Kind::UInt64:
        if (!outboxWhole(value, &number) || number < 0)
            return false;
        *out = QVariant::fromValue(qulonglong(number));
        return true;
    case Kind::Double:
        if (!jsonReal(value, &real))
            return false;
        *out = QVariant::fromValue(real);
        return true;
    case Kind::Bool:
        if (value.isBool()) {
            *out = QVariant::fromValue(value.toBool());
            return true;
        }
        // The words are matched without regard to case or surrounding blanks. Other texts fall
        // through to the number test, so "2" is true, "0" is false and "yes" fails.
        if (value.isString()) {
            const QString flag = value.toString().trimmed().toLower();
            if (flag == QLatin1String("true") || flag == QLatin1String("false")) {
                *out = QVariant::fromValue(flag == QLatin1String("true"));
                return true;
            }
        }
        // Flags that went through SQL arrive as 0 and 1; any other number is "set".
        if (!jsonReal(value, &real))
            return false;
        *out = QVariant::fromValue(real != 0.0);
        return true;
    case Kind::String:
        if (!outboxText(value, &text))
            return false;
        *out = QVariant::fromValue(text);
        return true;
    case Kind::Bytes:
        if (!outboxText(value, &text))
            return false;
        *out = QVariant::fromValue(text.toUtf8());
        return true;
    case Kind::DateTime: {
        // Only text is accepted: a number is refused, not read as seconds.
        if (!value.isString())
            return false;
        const QDateTime time = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (!time.isValid())
            return false;
        *out = QVariant::fromValue(time);
        return true;
    }
    case Kind::JsonObject: {
        if (value.isObject()) {
            *out = QVariant::fromValue(value.toObject());
            return true;
        }
        if (!value.isString())
            return false;
        // An object may also arrive as text, the form in which sqlValue stores it. A text holding
        // an array or malformed JSON is refused.
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!document.isObject())
            return false;
        *out = QVariant::fromValue(document.object());
        return true;
    }
    }
    return false;
}

// Logs the table, uuid, key and JSON type, enough to find the record.
void GadgetCodec::logUnconverted(const QString& table, const QString& uuid, const QString& key,
                                 const QJsonValue& value)
{
    // The value itself is not logged: it may be a phone number or a code.
    VL_LOG_WARNING("[ENTITY] op=from-json status=error table=", table, " uuid=", uuid, " key=", key,
                   " type=", jsonTypeName(value), " msg=value not convertible, default used");
}

// Enters one column into the layout. The name must already be lower case, as the keys of
// m_columnByName are. An unknown name is ignored, so a query may return extra columns.
void GadgetCodec::placeColumn(QByteArrayView lowered, int column, RowLayout& layout) const
{
    // fromRawData wraps the caller's bytes without copying them. That is enough for a lookup, but
    // this key must not be stored, since the bytes may live in a buffer on the caller's stack.
    const auto found = m_columnByName.constFind(QByteArray::fromRawData(lowered.data(), lowered.size()));
    if (found == m_columnByName.constEnd())
        return;
    const ColumnMatch& match = found.value();
    // The first column of a name wins: if a join returns "name" at positions 1 and 4, the field
    // reads position 1. A field and a role can both match one column, so both are tried.
    if (match.field >= 0 && layout.fields.at(match.field) < 0)
        layout.fields[match.field] = column;
    switch (match.role) {
    case BaseRole::Uuid:
        if (layout.uuid < 0)
            layout.uuid = column;
        break;
    case BaseRole::CreatedAt:
        if (layout.createdAt < 0)
            layout.createdAt = column;
        break;
    case BaseRole::UpdatedAt:
        if (layout.updatedAt < 0)
            layout.updatedAt = column;
        break;
    case BaseRole::None:
        break;
    }
}

void GadgetCodec::placeNamedColumn(const QString& name, int column, RowLayout& layout) const
{
    if (name.contains(QLatin1Char('.')))
        return; // never the name of a field or a base column
    placeColumn(name.toLower().toUtf8(), column, layout);
}

template <class NameOf>
GadgetCodec::RowLayout GadgetCodec::layoutOf(int count, const NameOf& nameOf) const
{
    // -1 marks a field the row has no column for; readPresent and readEvery treat that mark
    // differently.
    RowLayout layout;
    layout.fields.fill(-1, m_fields.size());
    for (int i = 0; i < count; ++i)
        placeNamedColumn(nameOf(i), i, layout);
    return layout;
}

// The layout depends on the query's columns only, so a caller that reads many rows can work it out
// once and pass it to the overloads that take one.
GadgetCodec::RowLayout GadgetCodec::rowLayout(const QSqlQuery& query) const
{
    const QSqlRecord record = query.record();
    return layoutOf(record.count(), [&](int i) { return record.fieldName(i); });
}

namespace {

// The layouts worked out on this thread, by statement and codec, each with
// the column names it was worked out for: a layout depends on the names
// alone, so a statement whose names are those names again (the same kept
// statement run once more, by far the most common) has that layout.
struct KeptLayout
{
    // Holds what columnNamesOf returned when the layout was made; rowLayout compares it before
    // using the layout again.
    QByteArray names;
    GadgetCodec::RowLayout layout;
};

// The codec belongs to the key because a layout holds positions in that codec's field list: two
// codecs reading the same statement need different layouts.
struct KeptLayoutKey
{
    const void* statement;
    const void* codec;
    bool operator==(const KeptLayoutKey&) const = default;
};

struct KeptLayoutHash
{
    std::size_t operator()(const KeptLayoutKey& key) const noexcept
    {
        // The shift makes the two halves count differently. A plain xor would give 0 for two equal
        // pointers and the same hash for a swapped pair.
        return std::hash<const void*>()(key.statement) ^ (std::hash<const void*>()(key.codec) << 1);
    }
};

// When the map is full it is emptied as a whole, which costs no more than working the layouts out
// again. It is thread_local, so no lock is needed and each thread fills its own.
constexpr std::size_t MaxKeptLayouts = 256;
thread_local std::unordered_map<KeptLayoutKey, KeptLayout, KeptLayoutHash> keptLayouts;

// The names of the row's columns as SQLite keeps them, each ended by a zero
// byte (a name SQLite has none for as a 0xff byte and a zero, which no UTF-8
// name is).
QByteArray columnNamesOf(const SqliteStatement& row)
{
    QByteArray names;
    const int count = row.columnCount();
    for (int i = 0; i < count; ++i) {
        // The ending zero is copied too. It keeps the names apart, so that columns "ab", "c" and
        // "a", "bc" do not give the same bytes; "id", "name" takes 3 + 5 = 8 bytes.
        if (const char* raw = row.rawColumnName(i))
            names.append(raw, qsizetype(std::strlen(raw)) + 1);
        else
            names.append("\xff", 2);
    }
    return names;
}

// Whether the row's column names are `names` (as columnNamesOf gives them).
bool hasColumnNames(const SqliteStatement& row, const QByteArray& names)
{
    // Walks the kept bytes in place, so a repeated statement is checked without allocating
    // anything. The encoding has to match columnNamesOf exactly, marker for unnamed columns
    // included.
    const char* at = names.constData();
    const char* const end = at + names.size();
    const int count = row.columnCount();
    for (int i = 0; i < count; ++i) {
        const char* raw = row.rawColumnName(i);
        const char* name = raw ? raw : "\xff";
        const std::size_t size = std::strlen(name) + 1;
        // The size includes the ending zero, so "id" does not match the start of "idx". The
        // remaining length is tested first to keep memcmp within the kept bytes.
        if (std::size_t(end - at) < size || std::memcmp(at, name, size) != 0)
            return false;
        at += size;
    }
    // Bytes left over mean that the kept row had more columns than this one.
    return at == end;
}

} // namespace

GadgetCodec::RowLayout GadgetCodec::rowLayout(const SqliteStatement& row) const
{
    const KeptLayoutKey key{row.handle(), this};
    const auto kept = keptLayouts.find(key);
    // The key alone proves nothing: an address may later belong to another statement. Only equal
    // names make the kept layout valid, and if they differ the entry is replaced below.
    if (kept != keptLayouts.end() && hasColumnNames(row, kept->second.names))
        return kept->second.layout;
    RowLayout layout = layoutOfNames(row);
    if (kept != keptLayouts.end()) {
        kept->second = {columnNamesOf(row), layout};
    } else {
        // Clearing is harmless to the iterator here, because in this branch it is end() and is not
        // used again.
        if (keptLayouts.size() >= MaxKeptLayouts)
            keptLayouts.clear();
        keptLayouts.emplace(key, KeptLayout{columnNamesOf(row), layout});
    }
    return layout;
}

// Has to place columns exactly as layoutOf does for a QSqlQuery; it only avoids building a QString
// for ordinary names. Columns without a name are passed over.
GadgetCodec::RowLayout GadgetCodec::layoutOfNames(const SqliteStatement& row) const
{
    // The names are taken as SQLite keeps them, and only a name of other
    // than plain ASCII letters, digits and signs (a quote, a letter beyond
    // ASCII, a long one) goes the way of the driver's name (columnName()).
    RowLayout layout;
    layout.fields.fill(-1, m_fields.size());
    const int count = row.columnCount();
    for (int i = 0; i < count; ++i) {
        const char* raw = row.rawColumnName(i);
        if (!raw)
            continue;
        char lowered[64];
        qsizetype size = 0;
        bool plain = true;
        bool dotted = false;
        for (const char* c = raw; *c; ++c) {
            const unsigned char byte = static_cast<unsigned char>(*c);
            if (byte == '.')
                dotted = true;
            // The size is tested before the byte is stored: a name of 64 bytes still fits the
            // buffer, and the 65th byte sends it the slow way.
            if (byte >= 0x80 || byte == '"' || size == qsizetype(sizeof lowered)) {
                plain = false;
                break;
            }
            // Lowers ASCII letters only, which suffices because any byte from 0x80 on has already
            // left the loop.
            lowered[size++] = char(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
        }
        // The buffer is incomplete when plain is false, and so is the dotted flag;
        // placeNamedColumn looks at the full name for both.
        if (!plain)
            placeNamedColumn(row.columnName(i), i, layout);
        else if (!dotted)
            placeColumn(QByteArrayView(lowered, size), i, layout);
    }
    return layout;
}

QVariant GadgetCodec::cellValue(const QSqlQuery& row, int index, Kind kind)
{
    return fromSql(row.value(index), kind, row.isNull(index));
}

// Handles the usual pairs of cell type and kind without a detour through the QVariant of the row.
// The rest, such as a Text cell for an Int field, leave the switch and go to fromSql, where "12"
// becomes 12.
QVariant GadgetCodec::cellValue(const SqliteStatement& row, int index, Kind kind)
{
    // Each pair gives what fromSql gives for the QVariant value() reads.
    switch (row.columnType(index)) {
    case SqliteStatement::Type::Null:
        return emptyValue(kind);
    case SqliteStatement::Type::Integer: {
        const qint64 number = row.int64At(index);
        switch (kind) {
        case Kind::Int:
            return QVariant::fromValue(int(number));
        case Kind::LongLong:
            return QVariant::fromValue(qlonglong(number));
        case Kind::UInt64:
            return QVariant::fromValue(qulonglong(number));
        case Kind::Double:
            return QVariant::fromValue(double(number));
        case Kind::Bool:
            return QVariant::fromValue(number != 0);
        default:
            break;
        }
        break;
    }
    case SqliteStatement::Type::Float:
        if (kind == Kind::Double)
            return QVariant::fromValue(row.doubleAt(index));
        break;
    case SqliteStatement::Type::Text:
        if (kind == Kind::String)
            return QVariant::fromValue(row.textAt(index));
        break;
    case SqliteStatement::Type::Blob:
        break;
    }
    // NULL cells have returned above, so the flag can be false here.
    return fromSql(row.value(index), kind, false);
}

void GadgetCodec::writeCell(const Field& field, void* gadget, const QSqlQuery& row, int index) const
{
    field.property.writeOnGadget(gadget, cellValue(row, index, field.kind));
}

// A shortcut for direct fields, and it must store the same value as the general way at the end.
// UInt64, bytes, times and JSON objects use that general way even when direct.
void GadgetCodec::writeCell(const Field& field, void* gadget, const SqliteStatement& row, int index) const
{
    if (field.direct) {
        // The pairs cellValue converts without a QVariant, written as the field's type.
        const SqliteStatement::Type type = row.columnType(index);
        switch (field.kind) {
        case Kind::Int:
            if (type == SqliteStatement::Type::Integer || type == SqliteStatement::Type::Null)
                return writeField(field, gadget, type == SqliteStatement::Type::Null ? 0 : int(row.int64At(index)));
            break;
        case Kind::LongLong:
            if (type == SqliteStatement::Type::Integer || type == SqliteStatement::Type::Null)
                return writeField(field, gadget,
                                  type == SqliteStatement::Type::Null ? qlonglong(0) : qlonglong(row.int64At(index)));
            break;
        case Kind::Double:
            if (type == SqliteStatement::Type::Null)
                return writeField(field, gadget, 0.0);
            if (type == SqliteStatement::Type::Integer)
                return writeField(field, gadget, double(row.int64At(index)));
            if (type == SqliteStatement::Type::Float)
                return writeField(field, gadget, row.doubleAt(index));
            break;
        case Kind::Bool:
            if (type == SqliteStatement::Type::Integer || type == SqliteStatement::Type::Null)
                return writeField(field, gadget, type == SqliteStatement::Type::Integer && row.int64At(index) != 0);
            break;
        case Kind::String:
            if (type == SqliteStatement::Type::Null)
                return writeField(field, gadget, QString());
            if (type == SqliteStatement::Type::Text)
                return writeField(field, gadget, row.textAt(index));
            break;
        default:
            break;
        }
    }
    // Reached by fields that are not direct and by cell types the cases above do not cover;
    // writeOnGadget can convert to the property's own type.
    field.property.writeOnGadget(gadget, cellValue(row, index, field.kind));
}

QString GadgetCodec::cellText(const QSqlQuery& row, int index)
{
    return row.value(index).toString();
}

// Takes text cells straight from the statement; other types get the QVariant's text, so an integer
// 5 reads as "5".
QString GadgetCodec::cellText(const SqliteStatement& row, int index)
{
    if (row.columnType(index) == SqliteStatement::Type::Text)
        return row.textAt(index);
    return row.value(index).toString();
}

qint64 GadgetCodec::cellWhole(const QSqlQuery& row, int index, bool* ok)
{
    return row.value(index).toLongLong(ok);
}

qint64 GadgetCodec::cellWhole(const SqliteStatement& row, int index, bool* ok)
{
    if (row.columnType(index) == SqliteStatement::Type::Integer) {
        *ok = true;
        return row.int64At(index);
    }
    // For a NULL cell or a text that is no number, ok comes back false and readPresent stores 0.
    return row.value(index).toLongLong(ok);
}

template <class Row>
void GadgetCodec::readPresent(void* gadget, const GadgetBaseFields& base, const Row& row,
                              const RowLayout& layout) const
{
    // Fields without a column keep what the gadget held before, so a partial SELECT updates only
    // what it returned. readEvery resets such fields instead.
    for (qsizetype f = 0; f < m_fields.size(); ++f) {
        const int index = layout.fields.at(f);
        if (index < 0)
            continue;
        writeCell(m_fields.at(f), gadget, row, index);
    }
    if (!m_withBase)
        return;
    // Base values follow the fields. As there, a column missing from the row leaves its target
    // alone.
    if (layout.uuid >= 0)
        *base.uuid = cellText(row, layout.uuid);
    const auto readTime = [&](int index, qint64* seconds, QString* text) {
        if (index < 0)
            return;
        // A set text pointer takes the cell as text, without checking that it is a time; otherwise
        // the cell has to read as a whole number.
        if (text) {
            *text = cellText(row, index);
        } else {
            bool ok = false;
            const qint64 value = cellWhole(row, index, &ok);
            *seconds = ok ? value : 0;
        }
    };
    readTime(layout.createdAt, base.createdAt, base.createdText);
    readTime(layout.updatedAt, base.updatedAt, base.updatedText);
}

template <class Row>
void GadgetCodec::readEvery(void* gadget, const Row& row, const RowLayout& layout) const
{
    // Every field gets a value, so nothing of an earlier record survives when one gadget is used
    // for several rows. Base values are not read here.
    for (qsizetype f = 0; f < m_fields.size(); ++f) {
        const int index = layout.fields.at(f);
        const Field& field = m_fields.at(f);
        if (index < 0)
            field.property.writeOnGadget(gadget, emptyValue(field.kind));
        else
            writeCell(field, gadget, row, index);
    }
}

// Works the layout out anew on each call; in a loop over rows, the overloads that take a layout
// avoid that.
void GadgetCodec::fromQuery(void* gadget, const GadgetBaseFields& base, const QSqlQuery& query) const
{
    readPresent(gadget, base, query, rowLayout(query));
}

void GadgetCodec::fromQuery(void* gadget, const GadgetBaseFields& base, const QSqlQuery& query,
                            const RowLayout& layout) const
{
    readPresent(gadget, base, query, layout);
}

void GadgetCodec::fromQuery(void* gadget, const GadgetBaseFields& base, const SqliteStatement& row,
                            const RowLayout& layout) const
{
    readPresent(gadget, base, row, layout);
}

void GadgetCodec::readAll(void* gadget, const QSqlQuery& query) const
{
    readEvery(gadget, query, rowLayout(query));
}

void GadgetCodec::readAll(void* gadget, const QSqlQuery& query, const RowLayout& layout) const
{
    readEvery(gadget, query, layout);
}

void GadgetCodec::readAll(void* gadget, const SqliteStatement& row, const RowLayout& layout) const
{
    readEvery(gadget, row, layout);
}

bool GadgetCodec::fromJson(void* gadget, const GadgetBaseFields& base, const QJsonObject& json,
                           const QString& table) const
{
    // The keys that could not be converted, logged once the uuid is known.
    QList<std::pair<QString, QJsonValue>> unconverted;
    // A missing key leaves the property as it is, while a key with null sets it to the empty
    // value.
    for (const Field& field : m_fields) {
        const auto it = json.constFind(field.name);
        if (it == json.constEnd())
            continue;
        QVariant value;
        if (!convertJson(it.value(), field.kind, &value))
            unconverted.append({field.name, it.value()});
        // Runs after a failed conversion as well, as convertJson has then put the empty value into
        // value. One bad key therefore does not stop the others from being read.
        field.property.writeOnGadget(gadget, value);
    }

    if (m_withBase) {
        // Chosen from createdText for both stamps, so the two text pointers must be set together.
        // In text form the stamp is taken as it stands, not parsed as a time.
        const Kind timeKind = base.createdText ? Kind::String : Kind::LongLong;
        const auto read = [&](const QString& name, Kind kind, const auto& store) {
            const auto it = json.constFind(name);
            if (it == json.constEnd())
                return;
            QVariant value;
            if (!convertJson(it.value(), kind, &value))
                unconverted.append({name, it.value()});
            store(value);
        };
        // After the properties: for a record whose property repeats a base
        // name the base rule decides the final value.
        read(QStringLiteral("uuid"), Kind::String, [&](const QVariant& v) { *base.uuid = v.toString(); });
        read(QStringLiteral("created_at"), timeKind, [&](const QVariant& v) {
            if (base.createdText)
                *base.createdText = v.toString();
            else
                *base.createdAt = v.toLongLong();
        });
        read(QStringLiteral("updated_at"), timeKind, [&](const QVariant& v) {
            if (base.updatedText)
                *base.updatedText = v.toString();
            else
                *base.updatedAt = v.toLongLong();
        });
    }
    if (unconverted.isEmpty())
        return true;
    // Without base values the record has no uuid of its own to name in the log, so the one in the
    // JSON is used; it is an empty text if the key is missing.
    const QString uuid = m_withBase ? *base.uuid : json.value(QLatin1String("uuid")).toString();
    for (const auto& [key, value] : std::as_const(unconverted))
        logUnconverted(table, uuid, key, value);
    // False means that at least one key fell back to its empty value; the gadget has been filled
    // all the same.
    return false;
}

// A dry run of the field conversions of fromJson: it changes no gadget and logs nothing. Only keys
// of properties are tested, so a bad base value without a property of that name is not reported.
// Missing keys and nulls do not count.
QStringList GadgetCodec::unconvertedKeys(const QJsonObject& json) const
{
    QStringList keys;
    for (const Field& field : m_fields) {
        const auto it = json.constFind(field.name);
        QVariant value;
        if (it != json.constEnd() && !convertJson(it.value(), field.kind, &value))
            keys << field.name;
    }
    return keys;
}

bool GadgetCodec::equalExceptUpdated(const void* a, const GadgetBaseFields& baseA, const void* b,
                                     const GadgetBaseFields& baseB) const
{
    for (const Field& field : m_fields) {
        // The role is set only in codecs with base values. Without them, a property named
        // "updated_at" is an ordinary field and does take part in the comparison.
        if (field.role == BaseRole::UpdatedAt)
            continue;
        if (!fieldsEqual(field, a, b))
            return false;
    }
    if (!m_withBase)
        return true;
    if (*baseA.uuid != *baseB.uuid)
        return false;
    // The form of the first record decides for both, so the two must keep their time stamps in the
    // same way. updated_at is not compared in either form.
    if (baseA.createdText)
        return *baseA.createdText == *baseB.createdText;
    return *baseA.createdAt == *baseB.createdAt;
}

// Maps each field whose mask bit is clear to an SQL literal for "nothing set". With bit 0 set, an
// Int field 0 is left out and a String field 1 named "note" yields note -> ''. Columns with a base
// role are not listed.
QHash<QString, QString> GadgetCodec::untouchedColumns(quint64 mask) const
{
    QHash<QString, QString> columns;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields.at(i);
        if (field.role != BaseRole::None || (mask & (quint64(1) << (i % 64))))
            continue;
        switch (field.kind) {
        case Kind::Int:
        case Kind::LongLong:
        case Kind::UInt64:
        case Kind::Double:
        case Kind::Bool:
            // The literal is 0, and '' for text below, even for nullable fields, where storedWhole
            // and storedText would give NULL.
            columns.insert(field.name, QStringLiteral("0"));
            break;
        case Kind::String:
            columns.insert(field.name, QStringLiteral("''"));
            break;
        default:
            break; // written as the record holds it
        }
    }
    return columns;
}

// The name is compared with case and without the trailing underscore: "for" finds the property
// for_, while "for_" gives -1. Test for -1 before shifting by the result.
int GadgetCodec::bitOf(const char* name) const
{
    const QLatin1String wanted(name);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        // Wraps at 64 as the masks in toJson do, so field 67 answers 3.
        if (m_fields.at(i).name == wanted)
            return int(i % 64);
    }
    return -1;
}
