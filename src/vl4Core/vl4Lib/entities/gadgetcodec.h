#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QMetaObject;
class QSqlQuery;
class SqliteStatement;

// The base fields of a synchronised gadget record, as the codec sees them:
// the key and the two time stamps, held either as Unix seconds or as texts.
struct GadgetBaseFields
{
    QString* uuid = nullptr;
    qint64* createdAt = nullptr;
    qint64* updatedAt = nullptr;
    QString* createdText = nullptr;
    QString* updatedText = nullptr;
};

// The one body of code that gives every gadget record its columns, bound SQL
// values, JSON forms and row and JSON reading, driven by the record's
// meta-object: each property is a column and a JSON key, in declaration order;
// the STORED attribute marks an integer property as nullable (0 is written as
// NULL / null), and a text property declared STORED false is written as an
// empty text instead of NULL (for NOT NULL text columns).
class GadgetCodec
{
public:
    enum class Kind { Int, LongLong, UInt64, Double, Bool, String, Bytes, DateTime, JsonObject };
    // Which base field a column stands for, if any.
    enum class BaseRole { None, Uuid, CreatedAt, UpdatedAt };

    struct Field
    {
        QMetaProperty property;
        QString name;
        Kind kind = Kind::String;
        bool nullable = true;
        BaseRole role = BaseRole::None;
        // The property's own C++ type is the one of its kind, so it is read
        // and written as that type through the record's meta-call, without a
        // QVariant between (see readField / writeField).
        bool direct = false;
        // The property's index among the record's own properties.
        int relativeIndex = -1;
    };

    // withBase: the record has the base fields uuid, created_at, updated_at.
    GadgetCodec(const QMetaObject& meta, bool withBase);

    const QMetaObject& metaObject() const { return *m_meta; }
    const QList<Field>& fields() const { return m_fields; }

    // Column names: the properties in declaration order, then "uuid",
    // "created_at" and "updated_at" unless a property already bears that name
    // (every column is named once).
    QStringList columns() const { return m_columnNames; }
    // Values to bind, in the order of columns(); NULL is a null QVariant.
    QVariantList sqlValues(const void* gadget, const GadgetBaseFields& base) const;
    // Every property (mask null) or the properties whose bit is set, then the base fields.
    QJsonObject toJson(const void* gadget, const GadgetBaseFields& base, const quint64* mask) const;
    // JsonWriter::compact(toJson(...)), written straight from the fields: the
    // same text (keys in the order an object keeps them, the same values)
    // without the object in between. For the outbox row of every change.
    QByteArray toCompactJson(const void* gadget, const GadgetBaseFields& base, const quint64* mask) const;

    // Where the fields and the base columns sit in a row: the first column of
    // each name, compared without case (as QSqlRecord::indexOf does); -1 when
    // the row lacks it. One pass over the row's columns. All rows of one
    // executed query share it: a reader of many rows works it out once.
    struct RowLayout
    {
        QList<int> fields;
        int uuid = -1;
        int createdAt = -1;
        int updatedAt = -1;
    };
    RowLayout rowLayout(const QSqlQuery& query) const;
    RowLayout rowLayout(const SqliteStatement& row) const;

    // Reads the columns the row has; absent columns leave their fields unchanged,
    // a SQL NULL gives the empty value of the field's type. A row read
    // straight from SQLite (SqliteStatement) gives the values Qt's driver gives.
    void fromQuery(void* gadget, const GadgetBaseFields& base, const QSqlQuery& query) const;
    void fromQuery(void* gadget, const GadgetBaseFields& base, const QSqlQuery& query,
                   const RowLayout& layout) const;
    void fromQuery(void* gadget, const GadgetBaseFields& base, const SqliteStatement& row,
                   const RowLayout& layout) const;
    // Reads every field: absent columns and NULL give empty values.
    void readAll(void* gadget, const QSqlQuery& query) const;
    void readAll(void* gadget, const QSqlQuery& query, const RowLayout& layout) const;
    void readAll(void* gadget, const SqliteStatement& row, const RowLayout& layout) const;
    // Reads the keys the object has (absent keys leave fields unchanged), value
    // by value: each value is converted to its field's type (convertJson); one
    // that cannot be converted gives the field its empty value and one warning
    // line naming the table, the record's uuid and the key, and the rest of the
    // object is applied all the same. True when every value converted.
    bool fromJson(void* gadget, const GadgetBaseFields& base, const QJsonObject& json, const QString& table) const;
    // The keys of the object whose values fromJson cannot convert to their
    // properties' types (the base fields are not looked at).
    QStringList unconvertedKeys(const QJsonObject& json) const;

    // One JSON value as a field of the kind: null and "" give the empty value;
    // a number, a text holding one, or a flag converts to a number (a fraction
    // into an integer rounds half up); a number or a text "true"/"false"
    // converts to a flag; a number or a flag converts to a text; a text holding
    // a JSON object converts to an object. Anything else (an object or an
    // array where a plain value belongs, a text that holds no number, an
    // integer out of range) cannot be converted: *out is then the empty value
    // and the result false.
    static bool convertJson(const QJsonValue& value, Kind kind, QVariant* out);
    // The empty value of a kind (0, false, an empty text, ...).
    static QVariant emptyValue(Kind kind);
    // Logs one value that could not be converted.
    static void logUnconverted(const QString& table, const QString& uuid, const QString& key,
                               const QJsonValue& value);

    // Equality of every property and base field except updated_at.
    bool equalExceptUpdated(const void* a, const GadgetBaseFields& baseA, const void* b,
                            const GadgetBaseFields& baseB) const;

    // Change-mask bit of an own property, or -1 when the record has none of that name.
    int bitOf(const char* name) const;
    // The columns of plain values (numbers, flags, texts) whose bit the mask
    // does not set, each with the SQL literal of the empty value a NULL of it
    // is read as (0 or ''): the columns a change left as it read them.
    QHash<QString, QString> untouchedColumns(quint64 mask) const;

    // A SQL literal of a bound value (for logs and tests; never executed):
    // NULL, a quoted text with inner quotes doubled, or a number.
    static QString sqlLiteral(const QVariant& value);
    // "(" + the literals joined by the separator + ")".
    static QString sqlTuple(const QVariantList& values, const QString& separator);
    // A text as a SQL string literal, quotes doubled; empty text gives ''.
    static QString quoted(const QString& text);
    // A text that binds as '' rather than NULL when it is empty.
    static QString nonNull(const QString& text);

private:
    struct Column
    {
        int field = -1;
        BaseRole role = BaseRole::None;
    };
    // What a column of a read row stands for, by its lower-case name: a
    // field (or none) and a base role (or none).
    struct ColumnMatch
    {
        int field = -1;
        BaseRole role = BaseRole::None;
    };

    // The layout of a row of `count` columns named by nameOf(column).
    template <class NameOf>
    RowLayout layoutOf(int count, const NameOf& nameOf) const;
    // The layout of the row worked out from its column names.
    RowLayout layoutOfNames(const SqliteStatement& row) const;
    // Places column `column` of lower-case UTF-8 name `lowered` in the layout.
    void placeColumn(QByteArrayView lowered, int column, RowLayout& layout) const;
    // The same for a name as the driver gives it (any case, quotes removed).
    void placeNamedColumn(const QString& name, int column, RowLayout& layout) const;
    // The bodies of fromQuery and readAll for either kind of row.
    template <class Row>
    void readPresent(void* gadget, const GadgetBaseFields& base, const Row& row, const RowLayout& layout) const;
    template <class Row>
    void readEvery(void* gadget, const Row& row, const RowLayout& layout) const;

    // A direct field read or written as its own type V.
    template <class V>
    V readField(const Field& field, const void* gadget) const;
    template <class V>
    void writeField(const Field& field, void* gadget, const V& value) const;
    // sqlValue, jsonValue and the comparison of equalExceptUpdated for a field
    // of the record (its own type read when it is direct).
    QVariant fieldSqlValue(const Field& field, const void* gadget) const;
    QJsonValue fieldJsonValue(const Field& field, const void* gadget) const;
    bool fieldsEqual(const Field& field, const void* a, const void* b) const;
    // Writes the column of a row read straight from SQLite into the field;
    // the common pairs of storage class and type go straight into a direct
    // field, the rest as cellValue gives them.
    void writeCell(const Field& field, void* gadget, const SqliteStatement& row, int index) const;
    void writeCell(const Field& field, void* gadget, const QSqlQuery& row, int index) const;

    QVariant baseSqlValue(BaseRole role, const GadgetBaseFields& base) const;
    static QVariant sqlValue(const Field& field, const QVariant& value);
    static QJsonValue jsonValue(const Field& field, const QVariant& value);
    static QVariant fromSql(const QVariant& value, Kind kind, bool isNull);
    // fromSql of a column of either kind of row; a row read straight from
    // SQLite converts the common pairs of storage class and kind without the
    // QVariant that value() would make.
    static QVariant cellValue(const QSqlQuery& row, int index, Kind kind);
    static QVariant cellValue(const SqliteStatement& row, int index, Kind kind);
    // A column as a text, and as a whole number (0 and *ok false when it is none).
    static QString cellText(const QSqlQuery& row, int index);
    static QString cellText(const SqliteStatement& row, int index);
    static qint64 cellWhole(const QSqlQuery& row, int index, bool* ok);
    static qint64 cellWhole(const SqliteStatement& row, int index, bool* ok);

    // The JSON keys in the order a QJsonObject keeps them, each with what
    // toJson inserts under it, in the order it inserts them (an own property,
    // or a base field as -1 - its role): the last one present gives the value.
    struct JsonKey
    {
        QString name;
        QList<int> sources;
    };
    void orderJsonKeys();

    const QMetaObject* m_meta = nullptr;
    bool m_withBase = false;
    QList<JsonKey> m_jsonKeys;
    QList<Field> m_fields;
    QList<Column> m_columns;
    QStringList m_columnNames;
    // Lower-case UTF-8 column name -> the field and base role it stands for.
    QHash<QByteArray, ColumnMatch> m_columnByName;
};
